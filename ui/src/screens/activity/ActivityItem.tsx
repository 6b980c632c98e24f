// One action on its own page: what was asked, what was answered and by whom, and the rule it fell
// under, which can be changed right here.
import type { JSX } from "preact";
import { useState } from "preact/hooks";
import type { ActivityEntry, Policy, ToolBucket } from "../../contract";
import { Group, InfoRow, Note } from "../../controls/Blocks";
import { ValuePicker, type PickerOption } from "../../controls/ValuePicker";
import { useStore } from "../../store/root";
import { ActivityIcon } from "./icons";
import { datedTime, decidedByWords, iconKindOf, isDenied, ruleRowFor, sentenceOf } from "./rules";
import "./activity.css";

const bucketOptions: PickerOption<ToolBucket>[] = [
  { value: "allow", word: "Always", sentence: "Always allowed" },
  { value: "ask", word: "Ask first", sentence: "Only if you say yes" },
  { value: "deny", word: "Never", sentence: "Never allowed" },
];

const marks = { allow: "always", ask: "ask", deny: "never" } as const;

function RuleOfTool({ policy, tool }: { policy: Policy; tool: string }): JSX.Element {
  const { busy, runMachineCommand } = useStore();
  const [open, setOpen] = useState(false);
  const row = ruleRowFor(policy, tool);
  const choose = (to: ToolBucket) => {
    if (to === row.bucket) return;
    void runMachineCommand("set_policy", { change: { kind: "tools", tools: row.tools, to } });
  };
  return (
    <div class="row rule-row">
      <div class="row-button">
        <span class={`row-lead rule-mark rule-${row.bucket}`}>
          <ActivityIcon name={marks[row.bucket]} />
        </span>
        <span class="row-main">
          <span class="row-name">{row.bucket === "deny" ? <s>{row.name}</s> : row.name}</span>
        </span>
      </div>
      <span class="row-trail">
        <ValuePicker
          value={row.bucket}
          options={bucketOptions}
          label={row.name}
          disabled={busy.value}
          open={open}
          onOpenChange={setOpen}
          onChoose={choose}
        />
      </span>
    </div>
  );
}

export function ActivityItem({ entry }: { entry: ActivityEntry }): JSX.Element {
  const { status } = useStore();
  const denied = isDenied(entry);
  const answer = denied ? <span class="warn-word">Denied</span> : "Allowed";
  const when = datedTime(entry.at);
  const decided = decidedByWords(entry.via);
  const policy = status.value?.policy ?? null;
  const tool = typeof entry.tool === "string" && entry.tool !== "" ? entry.tool : null;
  return (
    <div class="activity-item">
      <div class="item-head">
        <span class="item-tile" aria-hidden="true">
          <ActivityIcon name={iconKindOf(entry.summary)} size={22} />
        </span>
        <div class="item-words">
          <h1 class="item-title">{sentenceOf(entry.summary)}</h1>
          <p class="item-sub">
            {answer}
            {when !== "" && ` · ${when}`}
          </p>
        </div>
      </div>
      <Group title="What was asked">
        <InfoRow
          name={tool ?? "Asked for"}
          value={
            entry.detail ? (
              <span class="mono">{entry.detail}</span>
            ) : (
              <span class="muted">named nothing past the tool itself</span>
            )
          }
        />
        <InfoRow
          name="In"
          value={entry.cwd ? <span class="mono">{entry.cwd}</span> : "an unstated folder"}
        />
      </Group>
      <Group title="What was answered">
        <InfoRow name="Answer" value={answer} />
        {decided !== null && <InfoRow name="Decided by" value={decided} />}
        {entry.runId && <InfoRow name="Run" value={<span class="mono">{entry.runId}</span>} />}
        {entry.reason && <InfoRow name="Because" value={entry.reason} />}
      </Group>
      {policy && tool && (
        <Group
          title="The rule it fell under"
          note={
            <>
              It is the machine's rule from here on, and not a second verdict on what already
              happened: this request stays in the record either way.
            </>
          }
        >
          <RuleOfTool policy={policy} tool={tool} />
        </Group>
      )}
      {policy && tool && (
        <Note>
          You set these, here. They are the machine's, not any one app's or any one AI's — and
          nothing over the internet can widen them. An app can only ask for less.
        </Note>
      )}
    </div>
  );
}
