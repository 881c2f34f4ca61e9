// The Vite plugin as an ES module (see vite.cjs).
import plugin from './vite.cjs';

export default plugin;
