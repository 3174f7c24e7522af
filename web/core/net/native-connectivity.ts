import { isNativeMobile } from "../platform/detect";
import { mobileRuntime } from "../platform/hosts";
import { ConnectivityMonitor, type ConnectivityOptions } from "./connectivity";

type Registration = { remove(): Promise<void> | void };

/** Also follows the mobile runtime's network status while anyone listens. */
export class NativeConnectivityMonitor extends ConnectivityMonitor {
  private registration: Registration | undefined;
  private attaching: Promise<void> | undefined;
  private active = false;

  protected override activate(): void {
    super.activate();
    this.active = true;
    this.attaching ??= this.attach().finally(() => {
      this.attaching = undefined;
    });
  }

  protected override deactivate(): void {
    super.deactivate();
    this.active = false;
    this.release();
  }

  private applyStatus(connected: unknown): void {
    if (typeof connected === "boolean") this.apply(connected, "plugin");
  }

  private async attach(): Promise<void> {
    try {
      const network = mobileRuntime()?.plugins.Network;
      if (!network) throw new Error("mobile network plugin is not present");
      this.applyStatus((await network.getStatus()).connected);
      const registration = await network.addListener("networkStatusChange", (status) => this.applyStatus(status.connected));
      this.registration = registration;
      if (!this.active) this.release();
    } catch {
      // Forgotten: the next first subscriber tries again.
    }
  }

  private release(): void {
    const registration = this.registration;
    this.registration = undefined;
    if (!registration) return;
    try {
      void Promise.resolve(registration.remove()).catch(() => {});
    } catch {
      // A failed removal changes nothing for the page.
    }
  }
}

export function createConnectivityMonitor(options: ConnectivityOptions = {}): ConnectivityMonitor {
  return isNativeMobile() ? new NativeConnectivityMonitor(options) : new ConnectivityMonitor(options);
}
