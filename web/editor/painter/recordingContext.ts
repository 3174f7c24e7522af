// A 2D context for tests that records what is drawn, with the state at each call.
export interface DrawCall {
  name: string;
  args: unknown[];
  fillStyle: string;
  strokeStyle: string;
  lineWidth: number;
  font: string;
}

const STATE = ["fillStyle", "strokeStyle", "lineWidth", "font", "globalAlpha", "textAlign", "textBaseline", "lineJoin", "shadowColor", "shadowBlur", "shadowOffsetX", "shadowOffsetY", "lineDashOffset"] as const;

export function recordingContext(charWidth = 7) {
  const calls: DrawCall[] = [];
  const stack: Record<string, unknown>[] = [];
  const state: Record<string, unknown> = { fillStyle: "#000000", strokeStyle: "#000000", lineWidth: 1, font: "10px sans-serif", globalAlpha: 1 };
  const record = (name: string) => (...args: unknown[]) => {
    calls.push({ name, args, fillStyle: String(state.fillStyle), strokeStyle: String(state.strokeStyle), lineWidth: Number(state.lineWidth), font: String(state.font) });
  };
  const ctx: Record<string | symbol, unknown> = new Proxy(state, {
    get(target, key) {
      if (key === "save") return () => stack.push({ ...target });
      if (key === "restore") return () => Object.assign(target, stack.pop() ?? {});
      if (key === "measureText") return (text: string) => ({ width: [...text].length * charWidth });
      if (typeof key === "string" && (STATE as readonly string[]).includes(key)) return target[key];
      return record(String(key));
    },
    set(target, key, value) {
      target[key as string] = value;
      return true;
    },
  });
  return { ctx: ctx as unknown as CanvasRenderingContext2D, calls, named: (name: string) => calls.filter((c) => c.name === name) };
}
