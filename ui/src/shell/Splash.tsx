// The dark splash that greets the person while the first status and activity come in.
import type { JSX } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { baseArc, crescent } from "../glyph/Expression";
import { useStore } from "../store/root";
import { prefersReducedMotion, splashOpens, splashTimes } from "./splashTiming";
import { listen } from "../listen";

function SplashMark(): JSX.Element {
  return (
    <svg class="splash-mark" width="132" height="132" viewBox="105 162 420 420" overflow="visible">
      <circle class="splash-ring" cx="278" cy="400" r="175" fill="none" stroke="currentColor" />
      <path class="splash-crescent" d={crescent} fill="currentColor" />
      <path
        class="splash-arc"
        d={baseArc}
        fill="none"
        stroke="currentColor"
        stroke-width="17"
        stroke-linecap="round"
      />
    </svg>
  );
}

export function Splash(): JSX.Element {
  const { activity, splashShown, status, statusLoaded } = useStore();
  const [waited, setWaited] = useState(false);
  const [gaveUp, setGaveUp] = useState(false);
  const [leaving, setLeaving] = useState(false);
  const left = useRef(false);

  useEffect(() => {
    const wait = setTimeout(
      () => setWaited(true),
      prefersReducedMotion() ? splashTimes.reducedWait : splashTimes.wait,
    );
    const giveUp = setTimeout(() => setGaveUp(true), splashTimes.giveUp);
    return () => {
      clearTimeout(wait);
      clearTimeout(giveUp);
    };
  }, []);

  const open = splashOpens({
    statusLoaded: statusLoaded.value,
    activityLoaded: activity.loaded.value,
    waited,
    gaveUp,
  });
  const known =
    status.value?.paired === true ||
    (status.value?.apps ?? []).length > 0 ||
    activity.total.value > 0;

  const leave = () => {
    if (!open || left.current) return;
    left.current = true;
    setLeaving(true);
  };

  useEffect(() => {
    if (!leaving) return;
    const done = setTimeout(() => {
      splashShown.value = false;
    }, splashTimes.leave);
    return () => clearTimeout(done);
  }, [leaving]);

  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Enter" && event.key !== " ") return;
      if (event.repeat || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
      event.preventDefault();
      leave();
    };
    return listen(document, "keydown", onKey);
  }, [open]);

  return (
    <main
      class={`splash${open ? " splash-open" : ""}${leaving ? " splash-leaving" : ""}`}
      data-drag-region
    >
      <div class="splash-ground" aria-hidden="true" />
      <div class="splash-content">
        <div class="splash-glow" aria-hidden="true" />
        <SplashMark />
        <h1 class="splash-name">Kelo</h1>
        <p class="splash-tag">Use the AI you already pay for.</p>
      </div>
      <p class="splash-label" aria-hidden="true">
        Starting Kelo
      </p>
      <button
        type="button"
        class="splash-go"
        disabled={!open}
        onClick={leave}
        aria-label={open ? undefined : "Starting Kelo"}
      >
        <span class="splash-fill" aria-hidden="true" />
        <span class="splash-text">{open ? (known ? "Continue" : "Get started") : ""}</span>
      </button>
    </main>
  );
}
