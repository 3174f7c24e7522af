// The brand mark's tile: four rounded bars on the accent square. Decorative.
export function AuthBrandMark({ size }: { size: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 48 48" aria-hidden="true" focusable="false">
      <rect x="3" y="3" width="42" height="42" rx="13" fill="var(--a-500, #0e9f6e)" />
      <rect x="14" y="13" width="4.4" height="22" rx="2.2" fill="#fff" />
      <rect x="14" y="13" width="20" height="4.4" rx="2.2" fill="#fff" />
      <rect x="14" y="21.8" width="15.5" height="4.4" rx="2.2" fill="var(--ai-300, #a48fff)" />
      <rect x="14" y="30.6" width="20" height="4.4" rx="2.2" fill="#fff" />
    </svg>
  );
}
