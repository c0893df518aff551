// Checks the harness on a stand-in page (fixture/): touches land where a control's screenRect
// says at any device pixel ratio, page errors fail a test, and a test that hangs is stopped
// at its deadline with its browser closed. node web/smoke/harness-check.mjs
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {check, run, serveSite, sleep, test} from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = await serveSite(path.join(here, 'fixture'));
const expectations = [];  // [test name, should pass]
const expect = (name, passes, fn, options) => {
  expectations.push([name, passes]);
  test(name, fn, options);
};

for (const scale of [1, 2]) {
  expect(`a tap lands on the control's centre at device pixel ratio ${scale}`, true, async ({open}) => {
    const game = await open({query: 'drive', scale});
    await game.tap('Button');
    await game.drag({x: 100, y: 300}, {x: 100, y: 200}, {steps: 4});
    const touches = (await game.drive({cmd: 'scene'})).touches;
    // screenRect [200, 100, 100, 50] in buffer pixels: centre (250, 125), over the ratio,
    // plus the canvas's place on the page (40, 20).
    const x = 40 + 250 / scale, y = 20 + 125 / scale;
    check(touches[0][0] === 'start' && Math.abs(touches[0][1] - x) < 1 &&
          Math.abs(touches[0][2] - y) < 1, `the tap at ${x},${y}: ${JSON.stringify(touches)}`);
    check(touches[1][0] === 'end', 'the finger is lifted');
    const last = touches[touches.length - 2];
    check(last[0] === 'move' && Math.abs(last[2] - 200) < 1, `the drag ends at 200: ${JSON.stringify(last)}`);
  });
}
expect('a missing control fails the tap', false, async ({open}) => {
  const game = await open({query: 'drive'});
  await game.tap('Nothing');
});
for (const query of ['drive&throw', 'drive&abort', 'drive&errorScreen']) {
  expect(`the page's error fails the test (${query})`, false, async ({open}) => {
    await open({query});
    await sleep(300);
  });
}
let hung;
expect('a test that hangs is stopped at its deadline', false, async ({open}) => {
  hung = await open({query: 'drive'});
  await new Promise(() => {});
}, {timeoutMs: 3000});

const results = [];
const failed = await run({site, filter: null, report: (name, ok) => results.push([name, ok])});
await site.close();
let wrong = 0;
for (const [name, passes] of expectations) {
  const got = results.find((r) => r[0] === name);
  if (!got || got[1] !== passes) {
    ++wrong;
    console.log(`harness check: "${name}" should have ${passes ? 'passed' : 'failed'}`);
  }
}
if (!hung || !hung.closed || hung.browser.process().exitCode === null && hung.browser.process().signalCode === null) {
  ++wrong;
  console.log('harness check: the hung test\'s browser is still running');
}
console.log(wrong ? `harness check: ${wrong} wrong` : `harness check: all ${expectations.length} as expected ` +
            `(${failed} failed on purpose)`);
process.exit(wrong ? 1 : 0);
