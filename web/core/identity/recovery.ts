// A recovery link lands on the page with "type=recovery" in the URL fragment; only the
// whole parameter counts, so "type=recovery_x" does not.
const RECOVERY_PARAM = /(?:^|[#&?])type=recovery(?:&|$)/;

export function isRecoveryFragment(hash: string): boolean {
  return RECOVERY_PARAM.test(hash);
}

export const passwordRecoveryRequested: boolean =
  typeof window !== "undefined" && isRecoveryFragment(window.location.hash);
