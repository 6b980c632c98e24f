// The desktop notification for the request on screen: the core shows it when the panel is not in
// front a moment after the request arrived, and it is withdrawn when the request leaves the page
// (answered, withdrawn by the worker, or replaced by a newer one). A request replaced under the
// same id with other words gets its notification again, with the new words. It carries the
// dialog's own title and names the asker and the summary (what the tool acts on, by the dialog's
// own table); it never answers anything itself.
import { effect, type ReadonlySignal } from "@preact/signals";
import type { ApprovalRequest, Core } from "../../contract";
import { showHidden } from "../../parts/faithful";
import {
  asker,
  cut,
  folderOf,
  isFolderRequest,
  isPickRequest,
  summaryOf,
  titleOf,
  type Home,
  type RequestView,
} from "./rules";

const bodyCut = 120;

// White space a line may fold into one space: every kind but the three that draw nothing or
// break the line, which are named like any other hidden character.
const foldedSpace = /[^\S\uFEFF\u2028\u2029]+/g;

// "<asker> · <summary>" on one line: paths home-shortened, runs of white space as one space,
// hidden characters and foreign letters named by their code points.
export function noticeBody(request: RequestView, home: Home): string {
  // A folder to choose has nothing to sum up: the person chooses it.
  const summary = isPickRequest(request)
    ? null
    : isFolderRequest(request)
      ? (folderOf(request, home) ?? "")
      : summaryOf(request, home);
  const said = summary === null ? asker(request) : `${asker(request)} · ${summary}`;
  const line = showHidden(said.replace(foldedSpace, " ").trim());
  return cut(line, bodyCut);
}

interface Notice {
  approvalId: string;
  title: string;
  body: string;
}

export function trackRequestNotice(
  core: Core,
  request: ReadonlySignal<ApprovalRequest | null>,
  home: ReadonlySignal<Home>,
): () => void {
  let shown: Notice | null = null;
  const withdraw = () => {
    if (shown === null) return;
    core.invoke("withdraw_notification", { approvalId: shown.approvalId }).catch(() => {});
    shown = null;
  };
  const stop = effect(() => {
    const current = request.value;
    const notice = current && {
      approvalId: current.approvalId,
      title: titleOf(current),
      body: noticeBody(current, home.value),
    };
    const same =
      notice?.approvalId === shown?.approvalId &&
      notice?.title === shown?.title &&
      notice?.body === shown?.body;
    if (same) return;
    // The core keeps one notification per id: the old words go before the new ones are sent.
    withdraw();
    if (!notice) return;
    shown = notice;
    core.invoke("notify_request", notice).catch(() => {});
  });
  return () => {
    stop();
    withdraw();
  };
}
