// Runs the browser tests in web/smoke/*.test.mjs against a built site:
//   node web/smoke/run.mjs [--site DIR] [--shots DIR] [--filter REGEX] [--timeout SECONDS]
// --site defaults to build/web/site, --shots (screenshots) to build/web/shots. Exits 0 when
// every test passed, 1 when one failed, 2 on bad arguments. The whole run has a deadline
// (--timeout, default 900 s) after which it exits 1 whatever is still running.
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';
import {run, serveSite} from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');

function parseArgs(argv) {
  const o = {site: path.join(repo, 'build/web/site'), shots: path.join(repo, 'build/web/shots'),
             filter: null, timeout: 900};
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--site') o.site = path.resolve(value());
    else if (a === '--shots') o.shots = path.resolve(value());
    else if (a === '--filter') o.filter = new RegExp(value());
    else if (a === '--timeout') o.timeout = Number(value());
    else throw new Error(`unexpected argument '${a}'`);
  }
  if (!(o.timeout > 0)) throw new Error('--timeout takes a number of seconds');
  return o;
}

let options;
try {
  options = parseArgs(process.argv.slice(2));
} catch (e) {
  console.error(`web smoke: ${e.message}`);
  process.exit(2);
}

const deadline = setTimeout(() => {
  console.error(`web smoke: the run took longer than ${options.timeout} s; giving up`);
  process.exit(1);  // puppeteer kills the browsers it launched on exit
}, options.timeout * 1000);

const files = fs.readdirSync(here).filter((f) => f.endsWith('.test.mjs')).sort();
for (const f of files) await import(pathToFileURL(path.join(here, f)).href);

const site = await serveSite(options.site);
fs.rmSync(options.shots, {recursive: true, force: true});
let failed;
try {
  failed = await run({site, shots: options.shots, filter: options.filter});
} finally {
  await site.close();
  clearTimeout(deadline);
}
console.log(failed ? `web smoke: ${failed} test(s) failed` : 'web smoke: all passed');
console.log(`screenshots in ${options.shots}`);
process.exit(failed ? 1 : 0);
