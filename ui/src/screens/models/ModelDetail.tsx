// One model: why it, the builds to download, and what its card says.
import type { JSX } from "preact";
import { useEffect, useState } from "preact/hooks";
import { Group, InfoRow, Note, Row } from "../../controls/Blocks";
import { Button, GetButton } from "../../controls/Buttons";
import { TabPanel } from "../../controls/SegmentedTabs";
import type { Memory, ModelCard, ModelOption, RunnerDisk } from "../../contract";
import { FaithfulText } from "../../parts/FaithfulText";
import { FitTag } from "../../parts/FitTag";
import type { SubPageRoute } from "../../shell/navigation";
import { useStore } from "../../store/root";
import { ModelMark } from "../../parts/Marks";
import { useHave } from "./ModelSearch";
import { PullCard } from "../../parts/pull/PullCard";
import { roomWarning, suggestedOption } from "./rules";
import { WaitNote } from "../../parts/pull/WaitNote";
import { compactCount } from "./rules";
import { decimalSize } from "../../parts/sizes";
import { parameterCount } from "../../parts/modelMarks";
import "./models.css";

type DetailRoute = Extract<SubPageRoute, { kind: "model-detail" }>;

type Answer<T> =
  { state: "asking" } | { state: "failed"; error: string } | { state: "here"; value: T };

const day = (text: string | null): string | null => {
  if (!text) return null;
  const at = new Date(text);
  if (Number.isNaN(at.getTime())) return null;
  return at.toLocaleDateString("en-GB", { day: "numeric", month: "long", year: "numeric" });
};

interface Builds {
  memory: Memory | null;
  disk: RunnerDisk | null;
  options: ModelOption[];
}

const isMemory = (value: unknown): value is Memory =>
  typeof value === "object" &&
  value !== null &&
  typeof (value as Memory).total === "number" &&
  typeof (value as Memory).usable === "number";

const isDisk = (value: unknown): value is RunnerDisk =>
  typeof value === "object" &&
  value !== null &&
  typeof (value as RunnerDisk).folder === "string" &&
  typeof (value as RunnerDisk).free === "number";

// What the builds' note says of this computer: its memory for a model, and the room left where
// the runner keeps its models.
function buildsNote(memory: Memory | null, disk: RunnerDisk | null, runner: string): string {
  let note = "Smaller builds run on less and answer worse.";
  if (memory) {
    note += ` This computer has ${decimalSize(memory.total)} of memory, about ${decimalSize(memory.usable) || "none"} of it for a model.`;
  }
  if (disk) {
    const free = decimalSize(disk.free);
    note += free
      ? ` ${free} is free on disk where ${runner} keeps its models.`
      : ` The disk where ${runner} keeps its models is full.`;
  }
  return note;
}

function GetView(props: { route: DetailRoute; builds: Answer<Builds> }): JSX.Element {
  const store = useStore();
  const { route } = props;
  const builds = props.builds;
  const options: Answer<ModelOption[]> =
    builds.state === "here" ? { state: "here", value: builds.value.options } : builds;
  const memory = builds.state === "here" ? builds.value.memory : null;
  const disk = builds.state === "here" ? builds.value.disk : null;
  const runner =
    store.status.value?.runtimes?.find((r) => r.id === route.runtime)?.displayName || "the runner";
  const have = useHave(route.runtime);
  const blocked = store.busy.value || store.models.pullFor(route.runtime)?.done === false;
  const list = options.state === "here" ? options.value : [];
  const get = (option: ModelOption) => void store.models.startPull(route.runtime, option.id);
  const suggestion = suggestedOption(list);
  return (
    <>
      {route.item?.blurb && (
        <Group title="Why this one">
          <p class="card-line">{route.item.blurb}</p>
        </Group>
      )}
      <PullCard runtime={route.runtime} />
      <Group
        title="Ways to download it"
        aside={list.length > 1 ? list.length : "Download"}
        note={buildsNote(memory, disk, runner)}
      >
        {suggestion.why && <p class="card-line">{suggestion.why}</p>}
        <WaitNote runtime={route.runtime} />
        {options.state === "asking" && <p class="card-line">Asking Hugging Face…</p>}
        {options.state === "failed" && <p class="card-line">{options.error}</p>}
        {options.state === "here" && list.length === 0 && (
          <p class="card-line">No GGUF build of this one to download.</p>
        )}
        {list.map((option) => {
          const noRoom = have.has(option.id) ? null : roomWarning(option.size, disk);
          return (
            <Row
              key={option.id}
              name={<span class="mono">{option.label}</span>}
              sub={
                noRoom ? (
                  <span class="warn-word">{noRoom}</span>
                ) : option.id === suggestion.id ? (
                  "The one to take if you're unsure"
                ) : undefined
              }
              wrapSub={noRoom !== null}
              trail={
                <>
                  <FitTag fit={option.fit} />
                  {decimalSize(option.size)}
                  {have.has(option.id) ? (
                    <span class="tag">Downloaded</span>
                  ) : option.id === suggestion.id ? (
                    <Button kind="primary" disabled={blocked} onPress={() => get(option)}>
                      Get<span class="visually-hidden"> {option.label}</span>
                    </Button>
                  ) : (
                    <GetButton
                      label="Get"
                      what={option.label}
                      disabled={blocked}
                      onPress={() => get(option)}
                    />
                  )}
                </>
              }
            />
          );
        })}
      </Group>
    </>
  );
}

function AboutView({ card, name }: { card: ModelCard; name: string }): JSX.Element {
  const { openPage } = useStore();
  const params = card.params || parameterCount(name);
  const updated = day(card.updated);
  const readme = Array.isArray(card.readme) ? card.readme : [];
  return (
    <>
      <Group title="What it is" aside={`${compactCount(card.downloads)} pulls`}>
        {params && <InfoRow name="Parameters" value={params} />}
        {typeof card.context === "number" && card.context > 0 && (
          <InfoRow name="Context" value={`${compactCount(card.context)} tokens`} />
        )}
        {card.architecture && (
          <InfoRow name="Architecture" value={<span class="mono">{card.architecture}</span>} />
        )}
        {card.base && <InfoRow name="Based on" value={<span class="mono">{card.base}</span>} />}
        {card.license && (
          <InfoRow name="Licence" value={<FaithfulText value={card.license} inline />} />
        )}
        {updated && <InfoRow name="Updated" value={updated} />}
        <InfoRow
          name="Its card"
          value={
            <button type="button" class="link-button mono" onClick={() => void openPage(card.url)}>
              {card.repo}
            </button>
          }
        />
      </Group>
      {readme.length > 0 ? (
        <Group title="From its card">
          <div class="readme">
            {readme.map((block, i) =>
              block.kind === "head" ? (
                <h3 key={i}>
                  <FaithfulText value={block.text} inline />
                </h3>
              ) : block.kind === "item" ? (
                <p key={i} class="readme-item">
                  <FaithfulText value={block.text} />
                </p>
              ) : (
                <p key={i}>
                  <FaithfulText value={block.text} />
                </p>
              ),
            )}
          </div>
        </Group>
      ) : (
        <Note>
          {card.gated
            ? "Its card is behind an agreement with the publisher, so only the facts above could be read. The full one is on Hugging Face."
            : "This one publishes no card beyond the facts above."}
        </Note>
      )}
    </>
  );
}

// The model detail's header, over its tab row: the model's mark, its name and where it is from.
export function ModelDetailHead({ route }: { route: DetailRoute }): JSX.Element {
  const item = route.item;
  const id = route.model;
  const name = item?.name ?? id;
  return (
    <div class="subpage-head">
      <div class="ai-head">
        <span class="ai-logo">
          <ModelMark name={name} />
        </span>
        <div class="model-head-text">
          <h1 class="ai-title mono">{name}</h1>
          <p class="ai-blurb">
            {item?.suggested
              ? "From Ollama's own library, built with the right template and parameters."
              : `${item?.owner ?? id.split("/").slice(-2, -1)[0] ?? ""} · on Hugging Face`}
          </p>
        </div>
      </div>
    </div>
  );
}

export function ModelDetail({ route }: { route: DetailRoute }): JSX.Element {
  const { core } = useStore();
  const [options, setOptions] = useState<Answer<Builds>>({ state: "asking" });
  const [card, setCard] = useState<Answer<ModelCard>>({ state: "asking" });
  const id = route.model;
  useEffect(() => {
    let shown = true;
    setOptions({ state: "asking" });
    setCard({ state: "asking" });
    core.invoke("model_options", { id, runtime: route.runtime }).then(
      (reply) =>
        shown &&
        setOptions({
          state: "here",
          value: {
            memory: isMemory(reply?.memory) ? reply.memory : null,
            disk: isDisk(reply?.disk) ? reply.disk : null,
            options: Array.isArray(reply?.options) ? reply.options : [],
          },
        }),
      (failure) => shown && setOptions({ state: "failed", error: String(failure) }),
    );
    core.invoke("model_card", { id }).then(
      (reply) => shown && setCard({ state: "here", value: reply }),
      () => shown && setCard({ state: "failed", error: "" }),
    );
    return () => {
      shown = false;
    };
  }, [id, route.runtime]);
  const name = route.item?.name ?? id;
  return (
    <section class="models" aria-label={name}>
      <TabPanel rowId="model-detail" tabId="get" selected={route.tab === "get"}>
        <GetView route={route} builds={options} />
      </TabPanel>
      <TabPanel rowId="model-detail" tabId="about" selected={route.tab === "about"}>
        {card.state === "here" && <AboutView card={card.value} name={name} />}
      </TabPanel>
    </section>
  );
}
