// What the page does once at start: ask for a waiting update, subscribe to the core's events,
// then ask for the status and load the activity. Answers a function that lets everything go.
import { trackRequestNotice } from "../screens/approval/notice";
import type { Stores } from "./stores";

export function startPage(store: Stores): () => void {
  const { core } = store;
  const acceptUpdate = (version: unknown) => {
    if (typeof version === "string" && version !== "") store.update.value = version;
  };
  core.invoke("update_waiting").then(acceptUpdate, () => {});
  void store.loadHome();

  const subscriptions = [
    core.listen("kelo://status", store.acceptStatus),
    core.listen("kelo://update-ready", acceptUpdate),
    ...store.pairing.subscribe(),
    ...store.approvals.subscribe(),
    trackRequestNotice(core, store.approvals.request, store.home),
    ...store.models.subscribe(),
  ];

  core
    .invoke("status")
    .then(store.acceptStatus, () => {})
    .finally(() => {
      store.statusLoaded.value = true;
    });
  void store.activity.load();

  // While the machine lists no AI at all, every return to the window looks again.
  const onFocus = () => {
    const status = store.status.value;
    if (status && (status.runtimes ?? []).length === 0) void store.refresh();
  };
  window.addEventListener("focus", onFocus);

  return () => {
    for (const unlisten of subscriptions) unlisten();
    window.removeEventListener("focus", onFocus);
    store.dispose();
  };
}
