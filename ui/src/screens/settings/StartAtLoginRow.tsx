// "Start Kelo when you log in": asks the core when shown and when the window comes back; off
// and unusable until the core has answered. A question that fails says why on the row, once,
// however often it is asked again.
import type { JSX } from "preact";
import { useEffect } from "preact/hooks";
import { Row } from "../../controls/Blocks";
import { Switch } from "../../controls/Buttons";
import { useStore } from "../../store/root";
import { listen } from "../../listen";

const title = "Start Kelo when you log in";

export function StartAtLoginRow(): JSX.Element {
  const { settings, busy } = useStore();
  // Asked again whenever the window comes back, in case it was changed elsewhere meanwhile.
  useEffect(() => {
    const load = () => void settings.loadStartAtLogin();
    load();
    return listen(window, "focus", load);
  }, []);
  const on = settings.startAtLogin.value;
  const problem = settings.startAtLoginProblem.value;
  return (
    <Row
      name={title}
      sub={problem ?? undefined}
      wrapSub
      trail={
        <Switch
          on={on === true}
          label={title}
          disabled={busy.value || on === null}
          onChange={(next) => void settings.setStartAtLogin(next)}
        />
      }
    />
  );
}
