// The one consent request on screen, and the "Allowed" return after a single call was allowed.
// A newer request replaces the shown one; a withdrawn one leaves with its id; dismissing the
// panel answers "deny". Nothing the person has not agreed to is ever sent as "allow".
import { signal } from "@preact/signals";
import type { ApprovalRequest, Core, Decision } from "../../contract";
import { isRecord, type Shared } from "../../store/shared";
import type { ActivityStore } from "../activity/store";

export function createApprovalStore(core: Core, shared: Shared, activity: ActivityStore) {
  const request = signal<ApprovalRequest | null>(null);
  // The asking app's name after an "allow" for one call.
  const approvedReturn = signal<{ app: string } | null>(null);

  const accept = (value: unknown) => {
    if (!isRecord(value) || typeof value.approvalId !== "string") return;
    request.value = value as unknown as ApprovalRequest;
    shared.splashShown.value = false;
  };

  const withdraw = (approvalId: unknown) => {
    if (request.value && request.value.approvalId === approvalId) request.value = null;
  };

  // Answers the shown request: it leaves the page at once. `remember` is sent only for an
  // allowed folder; an allowed single call leaves the "Allowed" return screen.
  const answer = (decision: Decision, remember = false) => {
    const shown = request.value;
    if (!shown) return;
    request.value = null;
    const folder = shown.kind === "grant";
    const args =
      folder && decision === "allow" && remember
        ? { approvalId: shown.approvalId, decision, remember: true }
        : { approvalId: shown.approvalId, decision };
    if (decision === "allow" && !folder) approvedReturn.value = { app: shown.app.trim() };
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

  return { request, approvedReturn, answer, subscribe };
}

export type ApprovalStore = ReturnType<typeof createApprovalStore>;
