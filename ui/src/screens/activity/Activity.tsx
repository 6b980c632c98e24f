// The Activity section: "Runs", one row per run with its actions folded under it, and "On this
// computer", every action on its own. Each action opens its own page.
import type { JSX } from "preact";
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import type { ActivityEntry, Status } from "../../contract";
import { EmptyState, Group, LetterTile, Note } from "../../controls/Blocks";
import { Icon } from "../../controls/Icon";
import type { Navigation } from "../../shell/navigation";
import { useStore } from "../../store/root";
import { buildAppList, type AppListItem } from "../../parts/appList";
import { FaithfulText } from "../../parts/FaithfulText";
import { KindIcon } from "../../parts/KindIcon";
import {
  buildRuns,
  groupByDay,
  iconKindOf,
  isAction,
  isDenied,
  runSubLine,
  runTitle,
  sentenceOf,
  timeWords,
  type DayGroup,
  type Run,
} from "./rules";
import "./activity.css";

// A long list draws the rows that fill the panel and a few more, then the next ones each time
// the end of what is drawn comes within half a screen of the view: a large answer costs one frame,
// not every row at once, and a hidden tab draws no more than its first rows until it shows.
const firstRows = 16;
const moreRows = 16;

function useRowsInView<T>(groups: readonly DayGroup<T>[]): {
  cut: { group: DayGroup<T>; shown: T[] }[];
  edge: JSX.Element | null;
} {
  const total = groups.reduce((sum, group) => sum + group.items.length, 0);
  const [limit, setLimit] = useState(firstRows);
  const edge = useRef<HTMLDivElement>(null);
  const drawnAll = limit >= total;
  useEffect(() => {
    // A shorter answer (none at all, say) starts again from the first rows.
    const needed = Math.max(total, firstRows);
    if (limit > needed) {
      setLimit(needed);
      return;
    }
    const node = edge.current;
    if (drawnAll || !node) return;
    if (typeof IntersectionObserver === "undefined") {
      setLimit(total);
      return;
    }
    // Watched again after each step: while the edge stays near the view, another step follows.
    const observer = new IntersectionObserver(
      (seen) => {
        if (seen.some((entry) => entry.isIntersecting)) setLimit((drawn) => drawn + moreRows);
      },
      { root: node.closest("[data-scroll-body]"), rootMargin: "0px 0px 50% 0px" },
    );
    observer.observe(node);
    return () => observer.disconnect();
  }, [limit, total, drawnAll]);
  return {
    cut: firstOf(groups, limit),
    edge: drawnAll ? null : <div class="rows-edge" ref={edge} aria-hidden="true" />,
  };
}

// The groups cut to their first `limit` items in all; a group's count stays its whole count.
function firstOf<T>(
  groups: readonly DayGroup<T>[],
  limit: number,
): { group: DayGroup<T>; shown: T[] }[] {
  const cut: { group: DayGroup<T>; shown: T[] }[] = [];
  let left = limit;
  for (const group of groups) {
    if (left <= 0) break;
    const shown = group.items.length > left ? group.items.slice(0, left) : group.items;
    cut.push({ group, shown });
    left -= shown.length;
  }
  return cut;
}

function useAppsById(): Map<string, AppListItem> {
  const status = useStore().status.value;
  return useMemo(() => new Map(buildAppList(status).map((app) => [app.id, app])), [status]);
}

// The name the panel shows for a runtime; "shell" is never listed as an AI.
function runtimeName(status: Status | null, id: string | null): string {
  if (typeof id !== "string" || id === "") return "";
  const found = status?.runtimes?.find((r) => r.id !== "shell" && r.id === id);
  return found?.displayName || id;
}

function ActionRow(props: {
  entry: ActivityEntry;
  appName?: string;
  child?: boolean;
  onOpen: (entry: ActivityEntry) => void;
}): JSX.Element {
  const { entry } = props;
  const denied = isDenied(entry);
  const sub = denied ? "Denied" : props.appName;
  return (
    <div
      class={
        props.child ? "row row-pressable action-row action-child" : "row row-pressable action-row"
      }
    >
      <button type="button" class="row-button" onClick={() => props.onOpen(entry)}>
        <span class="row-lead">
          <KindIcon kind={iconKindOf(entry.summary)} />
        </span>
        <span class="row-main">
          <span class="row-name">
            <FaithfulText value={sentenceOf(entry.summary)} inline />
          </span>
          {sub && <span class={denied ? "row-sub warn-word" : "row-sub"}>{sub}</span>}
        </span>
        <span class="row-trail">
          <span class="row-time">{timeWords(entry.at)}</span>
          <Icon name="chevronRight" size={14} />
        </span>
      </button>
    </div>
  );
}

function RunLead({ app, name }: { app: AppListItem | undefined; name: string }): JSX.Element {
  if (app?.icon) return <img src={app.icon} alt="" />;
  if (name.trim() !== "") return <LetterTile name={name} />;
  return <KindIcon kind="folder" />;
}

function RunRow(props: {
  run: Run;
  apps: Map<string, AppListItem>;
  status: Status | null;
  unfolded: boolean;
  onToggle: (id: string) => void;
  onOpen: (entry: ActivityEntry) => void;
}): JSX.Element {
  const { run } = props;
  const app = run.appId ? props.apps.get(run.appId) : undefined;
  const appName = app?.name || run.head?.app || "";
  const names = { app: appName, runtime: runtimeName(props.status, run.head?.runtime ?? null) };
  const foldable = run.actions.length > 0;
  const childrenId = `run-actions-${run.id}`;
  const body = (
    <>
      <span class="row-lead">
        <RunLead app={app} name={appName} />
      </span>
      <span class="row-main">
        <span class="row-name run-title">{runTitle(run, appName)}</span>
        <span class="row-sub">
          {runSubLine(run, names).map((segment, at) =>
            segment.warn ? (
              <span key={at} class="warn-word">
                {segment.text}
              </span>
            ) : (
              segment.text
            ),
          )}
        </span>
      </span>
      <span class="row-trail">
        <span class="row-time">{timeWords(run.time)}</span>
        {foldable && (
          <span class={props.unfolded ? "run-chevron run-open" : "run-chevron"}>
            <Icon name="chevronRight" size={14} />
          </span>
        )}
      </span>
    </>
  );
  return (
    <div class="run">
      <div class={foldable ? "row row-pressable" : "row"}>
        {foldable ? (
          <button
            type="button"
            class="row-button"
            aria-expanded={props.unfolded}
            aria-controls={props.unfolded ? childrenId : undefined}
            onClick={() => props.onToggle(run.id)}
          >
            {body}
          </button>
        ) : (
          <div class="row-button">{body}</div>
        )}
      </div>
      {foldable && props.unfolded && (
        <div id={childrenId} role="group" aria-label={runTitle(run, appName)}>
          {run.actions.map((entry, at) => (
            <ActionRow key={at} entry={entry} child onOpen={props.onOpen} />
          ))}
        </div>
      )}
    </div>
  );
}

export function RunsTab({ nav }: { nav: Navigation }): JSX.Element {
  const store = useStore();
  const entries = store.activity.entries.value;
  const apps = useAppsById();
  // Which runs are unfolded lives with the panel, by run id.
  const [unfolded, setUnfolded] = useState<ReadonlySet<string>>(() => new Set());
  const groups = useMemo(() => groupByDay(buildRuns(entries), (run) => run.time), [entries]);
  const rows = useRowsInView(groups);
  if (groups.length === 0) {
    return (
      <EmptyState
        icon="clock"
        title="No runs yet"
        body="Runs from your apps appear here."
        centred
      />
    );
  }
  const toggle = (id: string) => {
    const next = new Set(unfolded);
    if (!next.delete(id)) next.add(id);
    setUnfolded(next);
  };
  const open = (entry: ActivityEntry) => nav.open({ kind: "activity-item", entry });
  return (
    <div class="activity">
      {rows.cut.map(({ group, shown }, at) => (
        <Group
          key={at}
          title={group.label || undefined}
          aside={<span class="group-count">{group.items.length}</span>}
        >
          {shown.map((run) => (
            <RunRow
              key={run.id}
              run={run}
              apps={apps}
              status={store.status.value}
              unfolded={unfolded.has(run.id)}
              onToggle={toggle}
              onOpen={open}
            />
          ))}
        </Group>
      ))}
      {rows.edge}
    </div>
  );
}

export function MachineTab({ nav }: { nav: Navigation }): JSX.Element {
  const store = useStore();
  const entries = store.activity.entries.value;
  const apps = useAppsById();
  const groups = useMemo(
    () => groupByDay(entries.filter(isAction), (entry) => entry.at),
    [entries],
  );
  const rows = useRowsInView(groups);
  if (groups.length === 0) {
    return (
      <EmptyState
        icon="screen"
        title="Nothing has touched this computer"
        body="If an app runs a command or changes a file here, it is listed with what you answered."
        centred
      />
    );
  }
  const open = (entry: ActivityEntry) => nav.open({ kind: "activity-item", entry });
  return (
    <div class="activity">
      {rows.cut.map(({ group, shown }, at) => {
        const refused = group.items.filter(isDenied).length;
        return (
          <Group
            key={at}
            title={group.label || undefined}
            aside={
              refused > 0 ? (
                <span class="group-count warn-word">{refused} refused</span>
              ) : (
                <span class="group-count">{group.items.length}</span>
              )
            }
          >
            {shown.map((entry, index) => (
              <ActionRow
                key={index}
                entry={entry}
                appName={entry.appId ? apps.get(entry.appId)?.name : undefined}
                onOpen={open}
              />
            ))}
          </Group>
        );
      })}
      {rows.edge}
      <Note>Open one to see exactly what it touched, and to change the rule it fell under.</Note>
    </div>
  );
}
