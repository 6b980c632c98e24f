// The consent dialog: the newest waiting request over everything else, answered "Not now" or
// allowed. Every value the request carries is drawn as sent (FaithfulText); the dialog's own
// words are never the asker's. Its tick box and toggles belong to one arrival of a request.
import type { ComponentChildren, JSX } from "preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import type { ApprovalRequest } from "../../contract";
import { useFocusOnMount } from "../../controls/focusOnMount";
import { ReturnButtons } from "../../controls/ReturnButtons";
import { ProductMark } from "../../glyph/ProductMark";
import { initialOf } from "../../parts/faithful";
import { FaithfulText } from "../../parts/FaithfulText";
import { useStore } from "../../store/root";
import "../../styles/dialog.css";
import "./approval.css";
import { KindIcon } from "../../parts/KindIcon";
import {
  asker,
  askerUnknown,
  charCount,
  cut,
  detailCut,
  detailsOf,
  factsOf,
  folderOf,
  iconKindOfRequest,
  isFolderRequest,
  placeOf,
  shortCwd,
  titleOf,
  writeAsked,
  type Detail,
} from "./rules";

type Mark = "yes" | "ask" | "no";
const markSigns: Record<Mark, string> = { yes: "✓", ask: "?", no: "✕" };

function Point({ mark, children }: { mark: Mark; children: ComponentChildren }) {
  return (
    <li class={`point point-${mark}`}>
      <span class="point-mark" aria-hidden="true">
        {markSigns[mark]}
      </span>
      <span>{children}</span>
    </li>
  );
}

export function Dots({ done = false }: { done?: boolean }): JSX.Element {
  return (
    <span class={done ? "figure-dots done" : "figure-dots"}>
      <i />
      <i />
      <i />
    </span>
  );
}

// The asker's own words, attributed to the asker and never in the dialog's voice.
function Said({ who, words }: { who: string; words: string }): JSX.Element {
  return (
    <figure class="said">
      <figcaption>
        <FaithfulText value={who} inline /> says
      </figcaption>
      <blockquote>
        <FaithfulText value={words} />
      </blockquote>
    </figure>
  );
}

function Facts({ request }: { request: ApprovalRequest }): JSX.Element {
  const [expanded, setExpanded] = useState(false);
  if (isFolderRequest(request)) {
    const folder = folderOf(request);
    return (
      <div class="facts">
        <div class="facts-key">Folder</div>
        <div class="facts-value">
          {folder === null ? "(nothing was sent)" : <FaithfulText value={folder} code />}
        </div>
      </div>
    );
  }
  const facts = factsOf(request);
  return (
    <div class="facts">
      <div class="facts-key">{facts.key}</div>
      <div class="facts-value" id="approval-subject">
        {facts.value === null ? (
          "(nothing was sent)"
        ) : (
          <FaithfulText
            value={expanded || facts.folded === null ? facts.value : facts.folded}
            code
            class={expanded ? "facts-whole" : undefined}
          />
        )}
      </div>
      {facts.folded !== null && (
        <button
          type="button"
          class="text-btn"
          aria-expanded={expanded}
          aria-controls="approval-subject"
          onClick={() => setExpanded(!expanded)}
        >
          {expanded ? "Hide command" : "Show more"}
        </button>
      )}
      {facts.description !== null && <Said who={asker(request)} words={facts.description} />}
    </div>
  );
}

function Points({ request, remember }: { request: ApprovalRequest; remember: boolean }) {
  if (isFolderRequest(request)) {
    return (
      <ul class="points">
        <Point mark="yes">
          Read anything inside <b>{<FaithfulText value={folderOf(request) ?? ""} code />}</b>
        </Point>
        {writeAsked(request) ? (
          <Point mark="ask">Write, edit, run: asks you every time</Point>
        ) : (
          <Point mark="no">No writing, editing or running</Point>
        )}
        {remember ? (
          <Point mark="yes">Saved until you change it</Point>
        ) : (
          <Point mark="no">Asks again next time</Point>
        )}
      </ul>
    );
  }
  const cwd = shortCwd(request);
  const place = placeOf(request);
  const folder = cwd === null ? null : <b>{<FaithfulText value={cwd} code />}</b>;
  return (
    <ul class="points">
      <Point mark="yes">This one call, nothing else</Point>
      {place === "inside" && <Point mark="ask">Inside {folder} only</Point>}
      {place === "outside" && <Point mark="ask">Reaches outside {folder}</Point>}
      {place === "runs" && <Point mark="ask">Runs in {folder}</Point>}
      <Point mark="no">The next call asks again</Point>
    </ul>
  );
}

// One value of the details list: longer than the cut, it folds, and opens whole in a scrolling
// box.
function DetailValue({ row, index }: { row: Detail; index: number }): JSX.Element {
  const [open, setOpen] = useState(false);
  const long = charCount(row.value) > detailCut;
  const id = `approval-detail-${index}`;
  return (
    <dd>
      <div id={id} class={open ? "sent-whole" : undefined}>
        <FaithfulText value={long && !open ? cut(row.value, detailCut) : row.value} code />
      </div>
      {long && (
        <button
          type="button"
          class="text-btn"
          aria-expanded={open}
          aria-controls={id}
          aria-label={`${open ? "Show less" : "Show all"} of ${row.key ? `"${row.label}"` : row.label}`}
          onClick={() => setOpen(!open)}
        >
          {open ? "Show less" : "Show all"}
        </button>
      )}
    </dd>
  );
}

function Details({ request }: { request: ApprovalRequest }): JSX.Element {
  const [open, setOpen] = useState(false);
  return (
    <div class="sent">
      <button
        type="button"
        class="text-btn"
        aria-expanded={open}
        aria-controls="approval-details"
        onClick={() => setOpen(!open)}
      >
        {open ? "Hide details" : "What was sent"}
      </button>
      <dl class="sent-list" id="approval-details" hidden={!open}>
        {detailsOf(request).map((row, index) => (
          <div class="sent-row" key={index}>
            {row.key ? (
              <dt class="sent-key">
                "<FaithfulText value={row.label} code inline />"
              </dt>
            ) : (
              <dt>{row.label}</dt>
            )}
            <DetailValue row={row} index={index} />
          </div>
        ))}
      </dl>
    </div>
  );
}

function Dialog({ request }: { request: ApprovalRequest }): JSX.Element {
  const { approvals, status } = useStore();
  const [remember, setRemember] = useState(false);
  const heading = useRef<HTMLHeadingElement>(null);
  useFocusOnMount(heading);
  // A dialog that comes into view arms afresh, before it is painted: a request that arrived while
  // another screen covered this one has not been read yet.
  useLayoutEffect(() => {
    approvals.shownAgain();
  }, [approvals]);
  // Escape is "Not now", armed like the buttons: a key meant for what was on screen before must
  // not settle a request nobody has read, even with a no. Closing the window still answers at
  // once.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      event.preventDefault();
      approvals.answer("deny");
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [approvals]);
  const folder = isFolderRequest(request);
  const who = asker(request);
  const armed = approvals.armed.value;
  const count = approvals.waiting.value.length;
  const record = status.value;
  const paired = [...(record?.apps ?? []), ...(record?.app ? [record.app] : [])];
  const unknown = askerUnknown(
    request,
    paired.map((app) => app.name),
  );
  return (
    <main class="dialog approval">
      <section
        class="approval-sheet"
        role="dialog"
        aria-modal="true"
        aria-labelledby="approval-title"
        aria-describedby="approval-lede"
      >
        <header class="approval-top">
          <span class="asker-tile" aria-hidden="true">
            {initialOf(who)}
          </span>
          <span class="asker">
            <span class="asker-name">
              <FaithfulText value={who} inline />
            </span>
            {unknown && <span class="asker-warn">Not one of your paired apps</span>}
          </span>
          <span class="approval-kind">
            {count > 1 && <span class="approval-count">{count} waiting</span>}
            {folder ? "Folder request" : "Permission"}
          </span>
        </header>
        <div class="dialog-scroll">
          <div class="dialog-column">
            <div class="approval-figure" aria-hidden="true">
              <span class="figure-tile dark">
                <ProductMark size={22} />
              </span>
              <Dots />
              <span class="figure-tile">
                <KindIcon kind={folder ? "folder" : iconKindOfRequest(request)} size={22} />
              </span>
            </div>
            <h1 id="approval-title" tabIndex={-1} ref={heading}>
              {titleOf(request)}
            </h1>
            <p class="dialog-lede" id="approval-lede">
              Nothing happens until you answer. Closing is a no.
            </p>
            <Facts request={request} />
            <Points request={request} remember={remember} />
            {folder && (
              <label class="remember-box">
                <input
                  type="checkbox"
                  checked={remember}
                  onChange={(event) => setRemember(event.currentTarget.checked)}
                />
                Don’t ask again for this folder
              </label>
            )}
            <Details request={request} />
          </div>
        </div>
        <footer class={armed ? "approval-foot" : "approval-foot arming"}>
          <button
            type="button"
            class="dlg-btn"
            disabled={!armed}
            onClick={() => approvals.answer("deny")}
          >
            Not now
          </button>
          <button
            type="button"
            class="dlg-btn dlg-btn-primary"
            disabled={!armed}
            onClick={() => approvals.answer("allow", folder && remember)}
          >
            {folder ? "Allow this folder" : "Allow once"}
          </button>
        </footer>
      </section>
    </main>
  );
}

export function ApprovalDialog(): JSX.Element | null {
  const { approvals } = useStore();
  const request = approvals.request.value;
  // Each arrival is a new dialog, even for an id seen before: its tick box and toggles start
  // fresh.
  return request && <Dialog key={approvals.arrival.value} request={request} />;
}

export function AllowedScreen(): JSX.Element | null {
  const { approvals } = useStore();
  const shown = approvals.approvedReturn.value;
  if (!shown) return null;
  const app = shown.app;
  return (
    <main class="dialog">
      <div class="dialog-centre">
        <div class="approval-figure" aria-hidden="true">
          <span class="figure-tile dark">
            <ProductMark size={22} />
          </span>
          <Dots done />
          <span class="figure-tile ok">
            <svg width="22" height="22" viewBox="0 0 16 16" fill="none" stroke="currentColor">
              <path d="M3 8.5 6.5 12 13 4.5" stroke-width="1.8" stroke-linecap="round" />
            </svg>
          </span>
        </div>
        <h1>Allowed</h1>
        <p class="dialog-lede">
          {app === "" ? "the app" : <FaithfulText value={app} inline />} can carry on. The next call
          asks again.
        </p>
        <ReturnButtons app={app} onLeave={(goBack) => approvals.leaveReturn(goBack)} />
      </div>
    </main>
  );
}
