// What a view shows until its screen is built: its name, never a blank panel.
import type { JSX } from "preact";

export function Placeholder({ name }: { name: string }): JSX.Element {
  return (
    <section class="placeholder" aria-label={name} data-placeholder={name}>
      <h2 class="placeholder-title">{name}</h2>
      <p class="note">This screen is not part of this build yet.</p>
    </section>
  );
}
