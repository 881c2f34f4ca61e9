import { Circle, total, Unit, describe } from "./shapes";
import { Counter, words } from "./util/text";

declare const process: { argv: string[] };

const circles = [1, 2, 3].map((r) => new Circle(r));
const counter = new Counter<string>();
for (const w of words("Été the cat, the hat")) counter.add(w);

export const report = {
  metres: total(circles),
  feet: total(circles, Unit.Foot),
  shapes: describe(circles),
  most: counter.most(),
  args: process.argv.length > 2 ? process.argv.slice(2) : null,
};
