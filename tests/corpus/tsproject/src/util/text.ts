/** Text helpers, with a generic, an optional chain and a private name. */
export type Pair<T> = [T, T];

export class Counter<T extends string> {
  #seen = new Map<T, number>();
  add(key: T): this {
    this.#seen.set(key, (this.#seen.get(key) ?? 0) + 1);
    return this;
  }
  most(): Pair<T | number> | undefined {
    let best: Pair<T | number> | undefined;
    for (const [key, n] of this.#seen) if (!best || n > (best[1] as number)) best = [key, n];
    return best;
  }
}

export const words = (text: string): string[] =>
  text.toLowerCase().split(/[^a-z\u00e9]+/u).filter(Boolean);

export async function firstLine(read: () => Promise<string>): Promise<string | undefined> {
  const text = await read();
  return text.split("\n")[0]?.trim();
}
