// The one consent request on screen, and the "Allowed" return after a single call was allowed.
// A newer request replaces the shown one; a withdrawn one leaves with its id; dismissing the
// panel answers "deny". Nothing the person has not agreed to is ever sent as "allow".
import { signal } from "@preact/signals";
import type { ApprovalRequest, Core, Decision } from "../../contract";
import { isRecord, type Shared } from "../../store/shared";

// `activity` is the activity feed, loaded again once a request is settled.
export function createApprovalStore(
  core: Core,
  shared: Shared,
  activity: { load: () => Promise<void> },
) {
  const request = signal<ApprovalRequest | null>(null);
  // The asking app's name after an "allow" for one call.
  const approvedReturn = signal<{ app: string } | null>(null);

  const accept = (value: unknown) => {
    if (!isRecord(value) || typeof value.approvalId !== "string") return;
    request.value = value as unknown as ApprovalRequest;
    shared.splashShown.value = false;
  };

  // A withdrawn request leaves without an answer; the activity shows what became of it.
  const withdraw = (approvalId: unknown) => {
    if (!request.value || request.value.approvalId !== approvalId) return;
    request.value = null;
    void activity.load();
  };

  // Answers the shown request: it leaves the page at once. `remember` holds only for an allowed
  // folder whose box was ticked; an allowed single call leaves the "Allowed" return screen.
  const answer = (decision: Decision, remember = false) => {
    const shown = request.value;
    if (!shown) return;
    request.value = null;
    const kind = shown.kind as string;
    const folder = kind === "grant";
    if (decision === "allow" && !folder && kind !== "pick") {
      approvedReturn.value = { app: typeof shown.app === "string" ? shown.app.trim() : "" };
    }
    const args = {
      approvalId: shown.approvalId,
      decision,
      remember: folder && decision === "allow" && remember,
    };
    void core
      .invoke("answer_approval", args)
      .catch(() => {})
      .finally(() => void activity.load());
  };

  const subscribe = () => [
    core.listen("kelo://approval", accept),
    core.listen("kelo://approval-gone", withdraw),
    core.listen("kelo-dismissed", () => answer("deny")),
  ];

  const leaveReturn = (goBack: boolean) => {
    approvedReturn.value = null;
    if (goBack) core.invoke("go_back").catch(() => {});
  };

  return { request, approvedReturn, answer, leaveReturn, subscribe };
}

export type ApprovalStore = ReturnType<typeof createApprovalStore>;
