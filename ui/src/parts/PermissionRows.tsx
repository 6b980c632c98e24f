// The machine's rules as rows: one per tool group (and per tool no group holds), each with its
// bucket's mark and, when editing, a picker of the three buckets; then the folder row. Shared by
// Settings, the app page, the AI page and the activity item.
import type { ComponentChildren, JSX } from "preact";
import { useState } from "preact/hooks";
import { Row } from "../controls/Blocks";
import { Button } from "../controls/Buttons";
import { ValuePicker } from "../controls/ValuePicker";
import type { ToolBucket } from "../contract";
import { useStore } from "../store/root";
import { BucketMark, Glyph } from "./glyphs";
import {
  bucketOptions,
  bucketWords,
  folderRow,
  machineRulesNote,
  permissionRows,
  type PermissionRow,
} from "./permissions";
import "./permissions.css";

// One rule row. When editing, the picker is named after the row and changes the row's tools.
export function PermissionRowView(props: {
  row: PermissionRow;
  editing: boolean;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  lead?: ComponentChildren;
  sub?: string;
}): JSX.Element {
  const { settings, busy } = useStore();
  const { row } = props;
  const denied = row.bucket === "deny";
  return (
    <Row
      lead={props.lead ?? <BucketMark bucket={row.bucket} />}
      name={<span class={denied && !props.lead ? "struck" : undefined}>{row.name}</span>}
      sub={props.sub ?? (props.editing ? undefined : bucketWords[row.bucket].sentence)}
      wrapSub
      trail={
        props.editing ? (
          <ValuePicker<ToolBucket>
            value={row.bucket}
            options={bucketOptions}
            label={row.name}
            disabled={busy.value}
            open={props.open}
            onOpenChange={props.onOpenChange}
            onChoose={(to) => {
              if (to !== row.bucket)
                void settings.setPolicy({ kind: "tools", tools: row.tools, to });
            }}
          />
        ) : undefined
      }
    />
  );
}

// The reach rows and the folder row of the latest status record's rules, for one card.
export function PermissionRows({ editing = false }: { editing?: boolean }): JSX.Element {
  const { status, settings, busy, home } = useStore();
  const [open, setOpen] = useState<string | null>(null);
  const policy = status.value?.policy ?? null;
  if (!policy) return <p class="rules-none">Nothing at all.</p>;
  const folder = folderRow(policy, home.value);
  return (
    <>
      {permissionRows(policy)
        .filter((row) => row.kind === "reach")
        .map((row) => (
          <PermissionRowView
            key={row.name}
            row={row}
            editing={editing}
            open={open === row.name}
            onOpenChange={(next) => setOpen(next ? row.name : null)}
          />
        ))}
      <Row
        lead={<Glyph name="folder" />}
        name={
          <>
            <span class="mono">{folder.path}</span>
            {folder.more > 0 && ` +${folder.more}`}
          </>
        }
        sub={folder.sub}
        wrapSub
        trail={
          editing && folder.canChange ? (
            <Button kind="inline" disabled={busy.value} onPress={() => void settings.pickRoot()}>
              Change…
            </Button>
          ) : undefined
        }
      />
    </>
  );
}

// Goes under every use of the rows, while the machine has rules.
export function MachineRulesNote(): JSX.Element | null {
  const { status } = useStore();
  if (!status.value?.policy) return null;
  return <p class="note">{machineRulesNote}</p>;
}
