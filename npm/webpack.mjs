// The webpack plugin and terser-webpack-plugin's function as an ES module
// (see webpack.cjs).
import plugin from './webpack.cjs';

export const { TrimwellPlugin, minify } = plugin;
export default plugin;
