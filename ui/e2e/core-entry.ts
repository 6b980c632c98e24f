// The scripted core as one script the browser tests inject before the page loads.
import { installScriptedCore } from "../dev/scriptedCore";

installScriptedCore();
