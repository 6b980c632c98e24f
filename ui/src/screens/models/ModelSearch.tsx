// Looking for a model to pull for one AI: the search box, the featured shelf, kind chips and
// the list, with the running pull on top.
import { useEffect, useMemo, useState } from "preact/hooks";
import { Card, Note, Row } from "../../controls/Blocks";
import { Chip, GetButton } from "../../controls/Buttons";
import { Icon } from "../../controls/Icon";
import type { Fit, SearchItem } from "../../contract";
import { FitTag } from "../../parts/FitTag";
import { decimalSize } from "../../parts/sizes";
import type { Navigation, SubPageRoute } from "../../shell/navigation";
import { useStore } from "../../store/root";
import { AiIcon } from "../../parts/aiIcons";
import { AgentMark, ModelMark } from "../../parts/Marks";
import { aiEntries, findEntry } from "../../parts/aiEntries";
import { PullCard } from "../../parts/pull/PullCard";
import { WaitNote } from "../../parts/pull/WaitNote";
import { hasModel } from "./names";
import { resultSubLine, searchView } from "./rules";
import { createModelSearch } from "./search";
import "./models.css";

type SearchRoute = Extract<SubPageRoute, { kind: "model-search" }>;

// Whether an AI already has a model, in either name form.
export function useHave(runtime: string): { has: (id: string) => boolean } {
  const status = useStore().status.value;
  const models = findEntry(aiEntries(status), runtime)?.models ?? [];
  return { has: (id: string) => hasModel(models, id) };
}

// The fit of each featured model on this computer, asked once per model (a runner's own name is
// answered without asking the hub).
function useShelfFits(shelf: SearchItem[]): Record<string, Fit | null> {
  const { core } = useStore();
  const [fits, setFits] = useState<Record<string, Fit | null>>({});
  const ids = shelf.map((item) => item.id).join("\n");
  useEffect(() => {
    let shown = true;
    for (const item of shelf) {
      if (item.id in fits) continue;
      core.invoke("model_options", { id: item.id }).then(
        (reply) => {
          const option = Array.isArray(reply?.options) ? reply.options[0] : undefined;
          if (shown) setFits((known) => ({ ...known, [item.id]: option?.fit ?? null }));
        },
        () => {},
      );
    }
    return () => {
      shown = false;
    };
  }, [ids]);
  return fits;
}

export function ModelSearch({ route, nav }: { route: SearchRoute; nav: Navigation }) {
  const store = useStore();
  const search = useMemo(() => createModelSearch(store.core), []);
  const [text, setText] = useState("");
  const [kind, setKind] = useState<string | null>(null);
  useEffect(() => {
    search.change("");
    return search.dispose;
  }, []);
  const have = useHave(route.runtime);
  const running = store.models.pullFor(route.runtime)?.done === false;
  const looking = search.looking.value;
  const { shelf, chips, rows, head } = searchView(search.results.value, text, kind);
  const typed = text.trim();
  const fits = useShelfFits(shelf);

  const type = (value: string) => {
    setText(value);
    search.change(value);
  };
  const open = (item: SearchItem) =>
    nav.open({
      kind: "model-detail",
      runtime: route.runtime,
      model: item.id,
      tab: nav.remembered.value.modelTab ?? "get",
      item,
    });
  const get = (item: SearchItem) => void store.models.startPull(route.runtime, item.id);
  const empty =
    search.error.value ??
    (typed
      ? `Nothing on Hugging Face matches “${typed}”.`
      : "Nothing to suggest just now — search for one by name.");

  return (
    <section class="models" aria-label="Get a model">
      <h1 class="visually-hidden">Get a model</h1>
      <div class="search-box">
        <AgentMark id="huggingface" name="Hugging Face" />
        <input
          type="search"
          value={text}
          placeholder="Search Hugging Face"
          aria-label="Search for a model"
          autocomplete="off"
          spellcheck={false}
          onInput={(event) => type(event.currentTarget.value)}
        />
        {text !== "" && (
          <button type="button" class="icon-btn" aria-label="Clear" onClick={() => type("")}>
            <AiIcon name="close" size={15} />
          </button>
        )}
      </div>
      <PullCard runtime={route.runtime} />
      {shelf.length > 0 && (
        <section class="group" aria-label="Featured models">
          <div class="group-head">
            <h2>Featured models</h2>
          </div>
          <WaitNote runtime={route.runtime} />
          <div class="shelf">
            {shelf.map((item, i) => (
              <div class="shelf-card" key={item.id}>
                <button type="button" class="shelf-open" onClick={() => open(item)}>
                  <span class="eyebrow">{i === 0 ? "Start here" : (item.kind ?? "Model")}</span>
                  <span class="shelf-name mono">{item.name}</span>
                  <span class="shelf-blurb">{item.blurb}</span>
                </button>
                <div class="shelf-foot">
                  <ModelMark name={item.name} />
                  <span class="shelf-facts">
                    <FitTag fit={fits[item.id]} />
                    {!have.has(item.id) && item.size !== null && (
                      <span class="get-size">{decimalSize(item.size)}</span>
                    )}
                  </span>
                  {have.has(item.id) ? (
                    <span class="tag">Downloaded</span>
                  ) : (
                    <GetButton
                      label="Get"
                      what={item.size ? `${item.name}, ${decimalSize(item.size)}` : item.name}
                      disabled={running}
                      onPress={() => get(item)}
                    />
                  )}
                </div>
              </div>
            ))}
          </div>
        </section>
      )}
      {chips.length > 0 && (
        <div class="chips" role="group" aria-label="Kinds">
          <Chip pressed={kind === null} onPress={() => setKind(null)}>
            All
          </Chip>
          {chips.map((k) => (
            <Chip key={k} pressed={kind === k} onPress={() => setKind(kind === k ? null : k)}>
              {k}
            </Chip>
          ))}
        </div>
      )}
      <section class="group" aria-label={head}>
        <div class="group-head">
          <h2>{head}</h2>
          <div class="group-aside" aria-live="polite">
            {looking ? "Looking…" : rows.length}
          </div>
        </div>
        <Card>
          {rows.map((item) => (
            <Row
              key={item.id}
              lead={<ModelMark name={item.name} />}
              name={<span class="mono">{item.name}</span>}
              sub={resultSubLine(item)}
              onPress={() => open(item)}
              trail={
                <>
                  {have.has(item.id) ? (
                    <span class="tag">Downloaded</span>
                  ) : (
                    item.size !== null && <span class="get-size">{decimalSize(item.size)}</span>
                  )}
                  <span class="row-chevron">
                    <Icon name="chevronRight" />
                  </span>
                </>
              }
            />
          ))}
          {rows.length === 0 && !looking && <p class="card-line">{empty}</p>}
        </Card>
      </section>
      <Note>
        {route.runtime === "ollama" ? "Ollama" : route.runtime} downloads these and keeps them on
        this computer. Small models are quick and unreliable at using tools; large ones are slower
        and much better at it.
      </Note>
    </section>
  );
}
