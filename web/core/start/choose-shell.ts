export type ShellChoice = "localEditor" | "mobileApp" | "appRouter";

export function chooseShell(input: { localMode: boolean; nativeMobile: boolean; search: string }): ShellChoice {
  if (input.localMode) return "localEditor";
  if (input.nativeMobile || new URLSearchParams(input.search).has("mobile")) return "mobileApp";
  return "appRouter";
}
