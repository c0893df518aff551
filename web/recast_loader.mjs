// Loads the recast-navigation WebAssembly module and puts it where the game's navigation
// backend looks for it (globalThis.tovRecast). The page and the node test runner both
// await this before the game's own module starts.
import Recast from '@recast-navigation/wasm';

export async function loadRecast() {
  if (!globalThis.tovRecast) globalThis.tovRecast = await Recast();
  return globalThis.tovRecast;
}
