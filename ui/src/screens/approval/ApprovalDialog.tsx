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
  descriptionOf,
  detailCut,
  detailsOf,
  factsOf,
  foldOf,
  folderOf,
  iconKindOfRequest,
  isFolderRequest,
  isPickRequest,
  moreLabel,
  placeOf,
  shortCwd,
  titleOf,
  writeAsked,
  type FactValue,
  type Fold,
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

// A value from the request, folded when it is long or of many lines, with a toggle that says
// how many lines the fold hides; opened, it scrolls in a box of its own, so the answers stay on
// screen whatever it holds. `name` names the toggle after its row.
function Folded(props: {
  id: string;
  value: string;
  fold: Fold | null;
  more?: string;
  less?: string;
  name?: string;
  whole: string;
}): JSX.Element {
  const { id, value, fold, more = "Show more", less = "Show less", name } = props;
  const [open, setOpen] = useState(false);
  const label = fold && (open ? less : moreLabel(fold, more));
  return (
    <>
      <div id={id} class={open ? props.whole : undefined}>
        <FaithfulText value={fold === null || open ? value : fold.shown} code />
      </div>
      {fold && (
        <button
          type="button"
          class="text-btn"
          aria-expanded={open}
          aria-controls={id}
          aria-label={name && `${label} of ${name}`}
          onClick={() => setOpen(!open)}
        >
          {label}
        </button>
      )}
    </>
  );
}

// A value of the facts box, then the ASCII form of each host in it whose name holds letters
// beyond ASCII.
function Fact({ id, fact, name }: { id: string; fact: FactValue; name?: string }) {
  return (
    <div class="facts-value">
      <Folded
        id={id}
        value={fact.value}
        fold={fact.fold}
        name={name}
        whole="facts-whole"
        {...(name ? {} : { less: "Hide command" })}
      />
      {fact.hosts.map((host) => (
        <p class="facts-host" key={host.ascii}>
          Host in ASCII: <FaithfulText value={host.ascii} code inline />
        </p>
      ))}
    </div>
  );
}

function Facts({ request }: { request: ApprovalRequest }): JSX.Element | null {
  const { home } = useStore();
  if (isPickRequest(request)) {
    const description = descriptionOf(request);
    return description === null ? null : <Said who={asker(request)} words={description} />;
  }
  if (isFolderRequest(request)) {
    const folder = folderOf(request, home.value);
    return (
      <div class="facts">
        <div class="facts-key">Folder</div>
        <div class="facts-value">
          {folder === null ? "(nothing was sent)" : <FaithfulText value={folder} code />}
        </div>
      </div>
    );
  }
  const facts = factsOf(request, home.value);
  const firstKey = facts.rows.findIndex((row) => row.key);
  return (
    <div class="facts">
      <div class="facts-key">{facts.key}</div>
      {facts.subject ? (
        <Fact id="approval-subject" fact={facts.subject} />
      ) : (
        <div class="facts-value" id="approval-subject">
          (nothing was sent)
        </div>
      )}
      {facts.rows.map((row, index) => (
        <div class={row.key ? "facts-row asked" : "facts-row"} key={index}>
          {index === firstKey && <div class="facts-key">Also sent</div>}
          {row.key ? (
            <div class="sent-key">
              "<FaithfulText value={row.label} code inline />"
            </div>
          ) : (
            <div class="facts-key">{row.label}</div>
          )}
          <Fact
            id={`approval-fact-${index}`}
            fact={row}
            name={row.key ? `"${row.label}"` : row.label}
          />
        </div>
      ))}
      {facts.description !== null && <Said who={asker(request)} words={facts.description} />}
    </div>
  );
}

function Points({ request, remember }: { request: ApprovalRequest; remember: boolean }) {
  const { home } = useStore();
  if (isPickRequest(request)) {
    return (
      <ul class="points">
        <Point mark="yes">You choose the folder, in the window that opens next</Point>
        <Point mark="no">Cancelling there gives no folder</Point>
      </ul>
    );
  }
  if (isFolderRequest(request)) {
    return (
      <ul class="points">
        <Point mark="yes">
          Read anything inside{" "}
          <b>{<FaithfulText value={folderOf(request, home.value) ?? ""} code />}</b>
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
  const cwd = shortCwd(request, home.value);
  const place = placeOf(request);
  const folder = cwd === null ? null : <b>{<FaithfulText value={cwd} code />}</b>;
  return (
    <ul class="points">
      <Point mark="yes">This one call, nothing else</Point>
      {place === "inside" && <Point mark="ask">Inside {folder} only</Point>}
      {place === "outside" && <Point mark="ask">Reaches outside {folder}</Point>}
      {place === "unknown" && <Point mark="ask">Not known to stay inside {folder}</Point>}
      {place === "runs" && <Point mark="ask">Runs in {folder}</Point>}
      <Point mark="no">The next call asks again</Point>
    </ul>
  );
}

function Details({ request }: { request: ApprovalRequest }): JSX.Element {
  const { home } = useStore();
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
        {detailsOf(request, home.value).map((row, index) => (
          <div class="sent-row" key={index}>
            {row.key ? (
              <dt class="sent-key">
                "<FaithfulText value={row.label} code inline />"
              </dt>
            ) : (
              <dt>{row.label}</dt>
            )}
            <dd>
              <Folded
                id={`approval-detail-${index}`}
                value={row.value}
                fold={foldOf(row.value, detailCut)}
                more="Show all"
                name={row.key ? `"${row.label}"` : row.label}
                whole="sent-whole"
              />
            </dd>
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
  const pick = isPickRequest(request);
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
            {folder || pick ? "Folder request" : "Permission"}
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
                <KindIcon kind={folder || pick ? "folder" : iconKindOfRequest(request)} size={22} />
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
            {folder ? "Allow this folder" : pick ? "Choose a folder…" : "Allow once"}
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
