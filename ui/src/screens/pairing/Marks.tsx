// The asking app's mark and the small marks of the AIs the pairing screens name.
import type { JSX } from "preact";
import { useState } from "preact/hooks";
import type { AppIdentity } from "../../contract";
import { initialOf } from "../../parts/faithful";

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

const colours: Record<string, string> = {
  "claude-code": "#c96442",
  claude: "#c96442",
  codex: "#10a37f",
  chatgpt: "#10a37f",
  ollama: "#3a3a40",
  local: "#3a3a40",
  "openai-api": "#0f766e",
};

const letters: Record<string, string> = { local: "O", chatgpt: "C", claude: "C" };

// A small square mark: a letter on a colour that recalls the agent's maker.
export function AgentLogo({ id, name, size = 28 }: { id: string; name?: string; size?: number }) {
  const letter = letters[id] ?? (name || id).charAt(0).toUpperCase();
  return (
    <span
      class="agent-logo"
      aria-hidden="true"
      style={{ background: colours[id] ?? "#b4b4bd", width: `${size}px`, height: `${size}px` }}
    >
      {letter}
    </span>
  );
}
