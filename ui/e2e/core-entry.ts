// The scripted core as one script the browser tests inject before the page loads.
import { aiScenarios, hubCards, hubOptions, hubSearches } from "../dev/aisScenarios";
import { copy } from "../dev/scenarios";
import { installScriptedCore } from "../dev/scriptedCore";

const core = installScriptedCore();

// "?ais=" picks a status record of the AI screens; the hub answers from the same file.
Object.assign(core, { searches: hubSearches, options: hubOptions, cards: hubCards });
const ais = new URLSearchParams(location.search).get("ais");
if (ais && ais in aiScenarios) core.status = copy(aiScenarios[ais]!);
