// The consent requests still waiting, and the "Allowed" return after a single call was allowed.
// Every request stays until it is answered or withdrawn; the newest shows, and when it leaves the
// next one still waiting shows. Each time a request comes into view its answers are held back
// for a short, visible moment (arming), so a click or key meant for what was there before cannot
// answer it: on arrival, whenever the panel is raised or takes the focus, when the window comes
// back into view, and when the dialog itself comes out from under another screen that covered
// it. Dismissing the panel answers the shown one "deny". Nothing the person has not agreed to is
// ever sent as "allow", and every answer names the arrival it answers by its token.
import { computed, signal } from "@preact/signals";
import type { ApprovalRequest, Core, Decision } from "../../contract";
import { createArming } from "../../parts/arming";
import { isRecord, type Shared } from "../../store/shared";

// How long a request must be in view before its answers count.
export { armingMs } from "../../parts/arming";

// `activity` is the activity feed, loaded again once a request is settled.
export function createApprovalStore(
  core: Core,
  shared: Shared,
  activity: { load: () => Promise<void> },
) {
  // Oldest first; the last is the one shown.
  const waiting = signal<readonly ApprovalRequest[]>([]);
  const request = computed(() => waiting.value.at(-1) ?? null);
  // Counts the times a request came into view: the dialog starts fresh for each.
  const arrival = signal(0);
  const arming = createArming();
  const armed = arming.armed;
  // The asking app's name after an "allow" for one call.
  const approvedReturn = signal<{ app: string } | null>(null);

  const arm = () => arming.arm(request.value !== null);

  const setWaiting = (next: readonly ApprovalRequest[]) => {
    const before = request.value;
    waiting.value = next;
    if (request.value === before) return;
    arrival.value += 1;
    arm();
  };

  // A request whose id is already waiting replaces it: the core has settled the older one.
  const accept = (value: unknown) => {
    if (!isRecord(value) || typeof value.approvalId !== "string") return;
    const incoming = value as unknown as ApprovalRequest;
    setWaiting([...waiting.value.filter((r) => r.approvalId !== incoming.approvalId), incoming]);
    shared.splashShown.value = false;
  };

  // A withdrawn request leaves without an answer; the activity shows what became of it.
  const withdraw = (approvalId: unknown) => {
    if (!waiting.value.some((r) => r.approvalId === approvalId)) return;
    setWaiting(waiting.value.filter((r) => r.approvalId !== approvalId));
    void activity.load();
  };

  // Answers the shown request, armed or not: it leaves the page at once. `remember` holds only
  // for an allowed folder whose box was ticked; an allowed single call leaves the "Allowed"
  // return screen.
  const settle = (decision: Decision, remember: boolean) => {
    const shown = request.value;
    if (!shown) return;
    setWaiting(waiting.value.filter((r) => r !== shown));
    const kind = shown.kind as string;
    const folder = kind === "grant";
    if (decision === "allow" && !folder && kind !== "pick") {
      approvedReturn.value = { app: typeof shown.app === "string" ? shown.app.trim() : "" };
    }
    const args = {
      approvalId: shown.approvalId,
      decision,
      remember: folder && decision === "allow" && remember,
      token: typeof shown.token === "string" ? shown.token : null,
    };
    void core
      .invoke("answer_approval", args)
      .catch(() => {})
      .finally(() => void activity.load());
  };

  // The person's answer: nothing until the shown request is armed.
  const answer = (decision: Decision, remember = false) => {
    if (armed.value) settle(decision, remember);
  };

  // The panel was closed: "Closing is a no", at once.
  const dismiss = () => settle("deny", false);

  // The dialog has just come into view (another screen covered it until now): its answers wait
  // out the arming time again, however long the request has been waiting.
  const shownAgain = () => {
    if (request.value) arm();
  };

  // Coming back into view, or the panel raised or focused, arms the shown request again: a
  // window that comes forward from behind another was "visible" all along.
  const onVisibility = () => {
    if (document.visibilityState === "visible" && request.value) arm();
  };
  const onRaised = () => {
    if (request.value) arm();
  };

  const subscribe = () => {
    document.addEventListener("visibilitychange", onVisibility);
    return [
      core.listen("kelo://approval", accept),
      core.listen("kelo://approval-gone", withdraw),
      core.listen("kelo-dismissed", dismiss),
      core.listen("kelo://raised", onRaised),
      () => {
        document.removeEventListener("visibilitychange", onVisibility);
        arming.stop();
      },
    ];
  };

  const leaveReturn = (goBack: boolean) => {
    approvedReturn.value = null;
    if (goBack) core.invoke("go_back").catch(() => {});
  };

  return {
    waiting,
    request,
    arrival,
    armed,
    approvedReturn,
    answer,
    shownAgain,
    dismiss,
    leaveReturn,
    subscribe,
  };
}

export type ApprovalStore = ReturnType<typeof createApprovalStore>;
