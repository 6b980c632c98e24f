// The consent dialog: one request at a time over everything else, answered "Not now" or allowed.
// Its tick box and toggles belong to the shown request and start fresh with the next one.
import type { JSX } from "preact";
import { useRef, useState } from "preact/hooks";
import type { ApprovalRequest } from "../../contract";
import { useFocusOnMount } from "../../controls/focusOnMount";
import { ReturnButtons } from "../../controls/ReturnButtons";
import { ProductMark } from "../../glyph/ProductMark";
import { useStore } from "../../store/root";
import "../../styles/dialog.css";
import "./approval.css";
import { KindIcon } from "../../parts/KindIcon";
import {
  asker,
  detailsOf,
  factsOf,
  folderOf,
  iconKindOfRequest,
  isFolderRequest,
  shortCwd,
  titleOf,
  writeAsked,
} from "./rules";

type Mark = "yes" | "ask" | "no";
const markSigns: Record<Mark, string> = { yes: "✓", ask: "?", no: "✕" };

function Point({ mark, children }: { mark: Mark; children: JSX.Element | string }) {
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

function Facts({ request }: { request: ApprovalRequest }): JSX.Element {
  const [expanded, setExpanded] = useState(false);
  if (isFolderRequest(request)) {
    return (
      <div class="facts">
        <div class="facts-key">Folder</div>
        <div class="facts-value mono">{folderOf(request) ?? "(nothing was sent)"}</div>
      </div>
    );
  }
  const facts = factsOf(request);
  const withDescription = facts.toggle === "Show command";
  return (
    <div class="facts">
      <div class="facts-key">{facts.key}</div>
      <div class={facts.mono ? "facts-value mono" : "facts-value"} id="approval-subject">
        {expanded && !withDescription && facts.full !== null ? facts.full : facts.value}
      </div>
      {expanded && withDescription && <div class="facts-command mono">{facts.full}</div>}
      {facts.toggle !== null && (
        <button
          type="button"
          class="text-btn"
          aria-expanded={expanded}
          onClick={() => setExpanded(!expanded)}
        >
          {expanded ? "Hide command" : facts.toggle}
        </button>
      )}
    </div>
  );
}

function Points({ request }: { request: ApprovalRequest }): JSX.Element {
  if (isFolderRequest(request)) {
    return (
      <ul class="points">
        <Point mark="yes">
          <>
            Read anything inside <b>{folderOf(request) ?? ""}</b>
          </>
        </Point>
        {writeAsked(request) ? (
          <Point mark="ask">Write, edit, run: asks you every time</Point>
        ) : (
          <Point mark="no">No writing, editing or running</Point>
        )}
        <Point mark="yes">Saved until you change it</Point>
      </ul>
    );
  }
  const cwd = shortCwd(request);
  return (
    <ul class="points">
      <Point mark="yes">This one call, nothing else</Point>
      {cwd !== null && (
        <Point mark="ask">
          <>
            Inside <b>{cwd}</b> only
          </>
        </Point>
      )}
      <Point mark="no">The next call asks again</Point>
    </ul>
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
            <dt>{row.label}</dt>
            <dd class="mono">{row.value}</dd>
          </div>
        ))}
      </dl>
    </div>
  );
}

function Dialog({ request }: { request: ApprovalRequest }): JSX.Element {
  const { approvals } = useStore();
  const [remember, setRemember] = useState(false);
  const heading = useRef<HTMLHeadingElement>(null);
  useFocusOnMount(heading);
  const folder = isFolderRequest(request);
  const who = asker(request);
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
            {who.charAt(0).toUpperCase()}
          </span>
          <span class="asker-name">{who}</span>
          <span class="approval-kind">{folder ? "Folder request" : "Permission"}</span>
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
            <Points request={request} />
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
        <footer class="approval-foot">
          <button type="button" class="dlg-btn" onClick={() => approvals.answer("deny")}>
            Not now
          </button>
          <button
            type="button"
            class="dlg-btn dlg-btn-primary"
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
  const request = useStore().approvals.request.value;
  // A newer request is a new dialog: its tick box and toggles start fresh.
  return request && <Dialog key={request.approvalId} request={request} />;
}

export function AllowedScreen(): JSX.Element | null {
  const { approvals } = useStore();
  const shown = approvals.approvedReturn.value;
  if (!shown) return null;
  const app = shown.app === "" ? "the app" : shown.app;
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
        <p class="dialog-lede">{app} can carry on. The next call asks again.</p>
        <ReturnButtons app={app} onLeave={(goBack) => approvals.leaveReturn(goBack)} />
      </div>
    </main>
  );
}
