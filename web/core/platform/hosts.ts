// The page globals by which the two native hosts make themselves known. The desktop
// shell injects its script bridge; the mobile runtime exposes its plugins.

export interface DesktopChannel {
  onmessage: (message: unknown) => void;
}

export interface DesktopBridge {
  invoke(command: string, args?: unknown, options?: { headers?: Record<string, string> }): Promise<unknown>;
  /** An ordered message channel the host reports progress on; passed inside invoke's args. */
  Channel?: new (onmessage?: (message: unknown) => void) => DesktopChannel;
  /** Where the offline self-test writes its report; the shell grants that one file. */
  selfTestReportPath?: string;
}

export type MobileDirectory = "documents" | "cache";
export interface MobileRuntime {
  isNativePlatform(): boolean;
  plugins: {
    Filesystem?: {
      readFile(options: { path: string; directory: MobileDirectory }): Promise<{ data: string }>;
      writeFile(options: { path: string; data: string; directory: MobileDirectory }): Promise<unknown>;
      getUri(options: { path: string; directory: MobileDirectory }): Promise<{ uri: string }>;
    };
    Share?: { share(options: { title: string; url: string; dialogTitle: string }): Promise<unknown> };
    Network?: {
      getStatus(): Promise<{ connected: unknown }>;
      addListener(
        event: "networkStatusChange",
        listener: (status: { connected: unknown }) => void,
      ): Promise<{ remove(): Promise<void> | void }>;
    };
  };
}

type HostWindow = Window & {
  __NORVANE__?: DesktopBridge;
  __NORVANE_INTERNALS__?: DesktopBridge;
  __NORVANE_MOBILE__?: MobileRuntime;
};

function hostWindow(): HostWindow | undefined {
  return typeof window === "undefined" ? undefined : (window as HostWindow);
}

export function desktopBridge(): DesktopBridge | undefined {
  const win = hostWindow();
  return win?.__NORVANE__ ?? win?.__NORVANE_INTERNALS__;
}

export function mobileRuntime(): MobileRuntime | undefined {
  return hostWindow()?.__NORVANE_MOBILE__;
}
