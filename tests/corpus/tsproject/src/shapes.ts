// Shapes and their areas.
export interface Shape { kind: string; area(): number }

export class Circle implements Shape {
  kind = "circle";
  constructor(private readonly radius: number) {}
  area(): number {
    return Math.PI * this.radius ** 2;
  }
}

export enum Unit { Metre = 1, Foot = 0.3048 }

export function total(shapes: readonly Shape[], unit: Unit = Unit.Metre): number {
  let sum = 0;
  for (const s of shapes) sum += s.area() * unit;
  return sum;
}

const label = (s: Shape): string => `${s.kind}: ${s.area().toFixed(2)}`;
export const describe = (shapes: Shape[]) => shapes.map(label).join(", ");
