// Runs an emscripten-built program (its .js) under node once the recast module is loaded:
//   node web/run-node.mjs build/web/tests/platform/navigation/navigation_tests.js [args...]
// Any program linking tov_navigation needs it (the web build's test emulator); it does no
// harm to the others.
import {createRequire} from 'node:module';
import path from 'node:path';

import {loadRecast} from './recast_loader.mjs';

const program = path.resolve(process.argv[2]);
process.argv = [process.argv[0], program, ...process.argv.slice(3)];
await loadRecast();
// Emscripten 3.1.6 fetches its .wasm whenever fetch exists, which node's fetch cannot do
// for a file path; without it, it reads the file.
delete globalThis.fetch;
createRequire(import.meta.url)(program);
