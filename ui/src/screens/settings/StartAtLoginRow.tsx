// "Start Kelo when you log in": asks the core when shown; off until it has answered.
import type { JSX } from "preact";
import { useEffect } from "preact/hooks";
import { Row } from "../../controls/Blocks";
import { Switch } from "../../controls/Buttons";
import { useStore } from "../../store/root";

const title = "Start Kelo when you log in";

export function StartAtLoginRow(): JSX.Element {
  const { settings, busy } = useStore();
  useEffect(() => void settings.loadStartAtLogin(), []);
  const on = settings.startAtLogin.value;
  return (
    <Row
      name={title}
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
