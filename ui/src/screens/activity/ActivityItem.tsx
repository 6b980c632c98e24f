// One action on its own page: what was asked, what was answered and by whom, and the rule it fell
// under, which can be changed right here.
import type { JSX } from "preact";
import { useState } from "preact/hooks";
import type { ActivityEntry, Policy } from "../../contract";
import { Group, InfoRow } from "../../controls/Blocks";
import { useStore } from "../../store/root";
import { MachineRulesNote, PermissionRowView } from "../../parts/PermissionRows";
import { ruleRowForTool } from "../../parts/permissions";
import { KindIcon } from "../../parts/KindIcon";
import { FaithfulText } from "../../parts/FaithfulText";
import { datedTime, decidedByWords, iconKindOf, isDenied, sentenceOf } from "./rules";
import "./activity.css";

function RuleOfTool({ policy, tool }: { policy: Policy; tool: string }): JSX.Element {
  const [open, setOpen] = useState(false);
  return (
    <PermissionRowView
      row={ruleRowForTool(policy, tool)}
      editing
      open={open}
      onOpenChange={setOpen}
    />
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
          <KindIcon kind={iconKindOf(entry.summary)} size={22} />
        </span>
        <div class="item-words">
          <h1 class="item-title">
            <FaithfulText value={sentenceOf(entry.summary)} />
          </h1>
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
              <FaithfulText value={entry.detail} code />
            ) : (
              <span class="muted">named nothing past the tool itself</span>
            )
          }
        />
        <InfoRow
          name="In"
          value={entry.cwd ? <FaithfulText value={entry.cwd} code /> : "an unstated folder"}
        />
      </Group>
      <Group title="What was answered">
        <InfoRow name="Answer" value={answer} />
        {decided !== null && <InfoRow name="Decided by" value={decided} />}
        {entry.runId && <InfoRow name="Run" value={<FaithfulText value={entry.runId} code />} />}
        {entry.reason && <InfoRow name="Because" value={<FaithfulText value={entry.reason} />} />}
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
      {policy && tool && <MachineRulesNote />}
    </div>
  );
}
