// The scripted core as one script the browser tests inject before the page loads.
import { aiScenarios, hubCards, hubOptions, hubSearches } from "../dev/aisScenarios";
import { copy } from "../dev/scenarios";
import { installScriptedCore } from "../dev/scriptedCore";
import { settingsScenarios } from "../dev/settingsScenarios";

const core = installScriptedCore();

// "?ais=" picks a status record of the AI screens; the hub answers from the same file.
Object.assign(core, { searches: hubSearches, options: hubOptions, cards: hubCards });
const ais = new URLSearchParams(location.search).get("ais");
if (ais && ais in aiScenarios) core.status = copy(aiScenarios[ais]!);

// "?settings=" picks a machine for the Settings and Apps tabs.
const settings = new URLSearchParams(location.search).get("settings");
if (settings && settings in settingsScenarios) {
  core.status = copy(settingsScenarios[settings as keyof typeof settingsScenarios]);
}
