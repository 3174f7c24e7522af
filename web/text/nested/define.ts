// A nested namespace is a Korean tree and an English tree of exactly the same shape:
// texts, functions of the same parameters, lists of the same length and records with
// the same fields. The English argument is checked against the Korean one's shape.

/** The Korean tree's shape with its literal texts widened to string. */
export type Shape<T> = T extends string
  ? string
  : T extends (...args: infer P) => string
    ? (...args: P) => string
    : T extends readonly unknown[]
      ? { readonly [I in keyof T]: Shape<T[I]> }
      : { readonly [K in keyof T]: Shape<T[K]> };

export interface Namespace<T> {
  readonly ko: Shape<T>;
  readonly en: Shape<T>;
}

export function defineNamespace<const T extends object>(
  ko: T,
  en: Shape<T>,
): Namespace<T> {
  return { ko: ko as unknown as Shape<T>, en };
}
