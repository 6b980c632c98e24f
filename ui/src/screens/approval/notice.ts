// The desktop notification for the request on screen: the core shows it when the panel is not in
// front a moment after the request arrived, and it is withdrawn when the request leaves the page
// (answered, withdrawn by the worker, or replaced by a newer one). It carries the dialog's own
// title and names the asker and the summary; it never answers anything itself.
import { effect, type ReadonlySignal } from "@preact/signals";
import type { ApprovalRequest, Core } from "../../contract";
import { showHidden } from "../../parts/faithful";
import {
  asker,
  cut,
  folderOf,
  isFolderRequest,
  summaryOf,
  titleOf,
  type RequestView,
} from "./rules";

const bodyCut = 120;

// "<asker> · <summary>" on one line: home shortened, runs of white space as one space, hidden
// characters named by their code points.
export function noticeBody(request: RequestView): string {
  const summary = isFolderRequest(request) ? (folderOf(request) ?? "") : summaryOf(request);
  const line = showHidden(`${asker(request)} · ${summary}`.replace(/\s+/g, " ").trim());
  return cut(line, bodyCut);
}

export function trackRequestNotice(
  core: Core,
  request: ReadonlySignal<ApprovalRequest | null>,
): () => void {
  let shown: string | null = null;
  const withdraw = () => {
    if (shown === null) return;
    core.invoke("withdraw_notification", { approvalId: shown }).catch(() => {});
    shown = null;
  };
  const stop = effect(() => {
    const current = request.value;
    if ((current?.approvalId ?? null) === shown) return;
    withdraw();
    if (!current) return;
    shown = current.approvalId;
    const notice = { approvalId: shown, title: titleOf(current), body: noticeBody(current) };
    core.invoke("notify_request", notice).catch(() => {});
  });
  return () => {
    stop();
    withdraw();
  };
}
