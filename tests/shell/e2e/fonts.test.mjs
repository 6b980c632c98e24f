// The page's own fonts in the real program. They are used only when ready at once, so the file
// the page preloads must be the one its font face gets: a second fetch at first layout comes too
// late, and the face fails over to the platform's fonts for the page's life.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { endLeftovers, makeWorld, Session, waitFor } from './driver.mjs';

// How often the program was asked for each asset, from the lines the automation build writes.
function assetRequests(session) {
  const counts = new Map();
  for (const [, asset] of session.driverLog().matchAll(/\[kelo\] page asset asked for: (\S+)/g)) {
    counts.set(asset, (counts.get(asset) ?? 0) + 1);
  }
  return counts;
}

describe('the page fonts', () => {
  let world;
  let session;

  before(async () => {
    world = makeWorld('fonts');
    session = await Session.startWithPage(world);
  });

  after(async () => {
    if (session) await session.close();
    await endLeftovers(world);
    world.cleanup();
  });

  test('the preloaded brand font is used, each font file fetched once', async () => {
    // Once the fonts are settled and two frames painted, any second fetch has happened.
    const seen = await session.executeAsync(
      `const done = arguments[0];
       document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() =>
         done({
           faces: [...document.fonts].map((face) => [face.family.replace(/"/g, ''), face.status]),
           preloads: [...document.querySelectorAll('link[rel=preload][as=font]')]
             .map((link) => new URL(link.href).pathname.slice(1)),
         }))));`,
    );
    const faces = new Map(seen.faces);
    assert.equal(faces.get('Geist Variable'), 'loaded', JSON.stringify(seen.faces));
    // The mono face is not on the first screen: it loads when used, from its preload.
    assert.notEqual(faces.get('Geist Mono Variable'), 'error', JSON.stringify(seen.faces));

    assert.equal(seen.preloads.length, 2, JSON.stringify(seen.preloads));
    const asked = await waitFor('the page assets in the program log', () => {
      const counts = assetRequests(session);
      return seen.preloads.every((file) => counts.has(file)) && counts;
    });
    for (const file of seen.preloads) {
      assert.equal(asked.get(file), 1, `${file} fetched ${asked.get(file)} times`);
    }
  });
});
