export interface NumberBounds {
  min?: number;
  max?: number;
}

export function clampNumber(value: number, { min, max }: NumberBounds): number {
  let result = value;
  if (min !== undefined && result < min) result = min;
  if (max !== undefined && result > max) result = max;
  return result;
}

/** One stepper press: add the step, round to the precision, clamp. */
export function stepNumber(value: number, delta: number, precision: number | undefined, bounds: NumberBounds): number {
  let next = value + delta;
  if (precision !== undefined) next = Number(next.toFixed(precision));
  return clampNumber(next, bounds);
}

/** Typed text as a number within the bounds, or nothing when it is not a finite number. */
export function parseTyped(text: string, bounds: NumberBounds): number | undefined {
  if (text.trim() === "") return undefined;
  const value = Number(text);
  return Number.isFinite(value) ? clampNumber(value, bounds) : undefined;
}
