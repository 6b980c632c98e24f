// Small square marks: one per known agent and for Hugging Face, one per model family, the text
// tiles for everything else, and the mark of an app that asks. Each is an original drawing: a
// letter or a plain shape on a colour that recalls its maker.
import type { ComponentChildren, JSX } from "preact";
import { useState } from "preact/hooks";
import type { AppIdentity } from "../contract";
import { initialOf } from "./faithful";
import { modelMark, type Family } from "./modelMarks";

function Tile(props: { bg: string; children: ComponentChildren; dim?: boolean }): JSX.Element {
  return (
    <svg
      class={props.dim ? "mark mark-dim" : "mark"}
      width="20"
      height="20"
      viewBox="0 0 20 20"
      aria-hidden="true"
    >
      <rect width="20" height="20" rx="5.6" fill={props.bg} />
      {props.children}
    </svg>
  );
}

const Letter = ({ c, size = 11 }: { c: string; size?: number }) => (
  <text
    x="10"
    y={10 + size * 0.36}
    text-anchor="middle"
    font-size={size}
    font-weight="700"
    fill="#fff"
  >
    {c}
  </text>
);

const stroke = {
  fill: "none",
  stroke: "#fff",
  "stroke-width": 1.8,
  "stroke-linecap": "round",
  "stroke-linejoin": "round",
} as const;

const agentMarks: Record<string, [string, ComponentChildren]> = {
  // A terminal prompt on clay.
  "claude-code": ["#c96442", <path d="M6 7l3.5 3L6 13M11 13.5h3.5" {...stroke} />],
  // Braces on black.
  codex: [
    "#111",
    <path
      d="M8 5.5c-1.6 0-1.6 1-1.6 2.2S5.5 10 5.5 10s.9.1.9 2.3 0 2.2 1.6 2.2M12 5.5c1.6 0 1.6 1 1.6 2.2s.9 2.3.9 2.3-.9.1-.9 2.3 0 2.2-1.6 2.2"
      {...stroke}
      stroke-width={1.5}
    />,
  ],
  // A ring on black.
  ollama: ["#1d1d1f", <ellipse cx="10" cy="10" rx="4" ry="5" {...stroke} />],
  // A square bracket pair on charcoal.
  opencode: ["#2b2725", <path d="M8 5.5H6v9h2M12 5.5h2v9h-2" {...stroke} />],
  // A pointer on black.
  "cursor-agent": ["#0b0b0b", <path d="M7 5l7 5-3.3.7L9 14.5z" fill="#fff" />],
  grok: ["#000", <Letter c="G" />],
  // An upward chevron on blue.
  antigravity: ["#3f7ee8", <path d="M6 12.5l4-4.5 4 4.5" {...stroke} stroke-width={2.2} />],
  // A plain smile on yellow.
  huggingface: [
    "#ffcc33",
    <>
      <circle cx="7.3" cy="8.3" r="1.3" fill="#3a2a00" />
      <circle cx="12.7" cy="8.3" r="1.3" fill="#3a2a00" />
      <path
        d="M6.5 11.5c1.8 2.4 5.2 2.4 7 0"
        fill="none"
        stroke="#3a2a00"
        stroke-width="1.6"
        stroke-linecap="round"
      />
    </>,
  ],
};

export function AgentMark(props: { id: string; name: string; dim?: boolean }): JSX.Element {
  const mark = agentMarks[props.id];
  if (!mark) {
    return (
      <span class={props.dim ? "letter-tile mark-dim" : "letter-tile"} aria-hidden="true">
        {props.name.trim().charAt(0).toUpperCase()}
      </span>
    );
  }
  return (
    <Tile bg={mark[0]} dim={props.dim}>
      {mark[1]}
    </Tile>
  );
}

const familyMarks: Record<Family, [string, string, number?]> = {
  qwen: ["#5b4fe0", "Q"],
  llama: ["#1266d8", "L"],
  deepseek: ["#4d6bfe", "D"],
  gemma: ["#2f7bf5", "G"],
  mistral: ["#f05a13", "M"],
  phi: ["#0a84c6", "φ", 12],
  "gpt-oss": ["#151515", "oss", 8],
};

export function ModelMark({ name }: { name: string }): JSX.Element {
  const mark = modelMark(name);
  if ("text" in mark) {
    return (
      <span class="letter-tile model-text-mark" aria-hidden="true">
        {mark.text}
      </span>
    );
  }
  const [bg, c, size] = familyMarks[mark.family];
  return (
    <Tile bg={bg}>
      <Letter c={c} size={size} />
    </Tile>
  );
}

export const appName = (app: AppIdentity | null | undefined): string =>
  typeof app?.name === "string" ? app.name.trim() : "";

// The app's icon image, else its name's first letter (of "An app" without a name) on grey. An
// icon that does not load (the page loads no images from the web) leaves the letter too, rather
// than an empty tile.
export function AppMark({ app }: { app: AppIdentity | null | undefined }): JSX.Element {
  const icon = typeof app?.icon === "string" && app.icon !== "" ? app.icon : null;
  const [failed, setFailed] = useState<string | null>(null);
  const letter = initialOf(appName(app) || "An app");
  return (
    <span class="app-mark" aria-hidden="true">
      {icon !== null && failed !== icon ? (
        <img src={icon} alt="" onError={() => setFailed(icon)} />
      ) : (
        letter
      )}
    </span>
  );
}
