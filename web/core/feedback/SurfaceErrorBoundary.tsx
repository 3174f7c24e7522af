import { Component, type ErrorInfo, type ReactNode } from "react";
import type { Translator } from "../../text/translator";
import { diagLog } from "../diag/log";
import { ShellButton } from "../ui/shell/ShellButton";
import "./feedback.css";

export interface SurfaceErrorBoundaryProps {
  surface: string;
  t: Translator;
  resetKey?: string;
  children: ReactNode;
}

interface State {
  message: string | null;
  failedKey: string | undefined;
}

/** Keeps a crash inside one page or tab; the rest of the application stays usable. */
export class SurfaceErrorBoundary extends Component<SurfaceErrorBoundaryProps, State> {
  override state: State = { message: null, failedKey: undefined };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { message: error instanceof Error ? error.message : String(error) };
  }

  static getDerivedStateFromProps(props: SurfaceErrorBoundaryProps, state: State): Partial<State> | null {
    if (state.message !== null && state.failedKey === undefined) return { failedKey: props.resetKey };
    if (state.message !== null && props.resetKey !== state.failedKey) return { message: null, failedKey: undefined };
    return null;
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    diagLog("error", "render", `surface crashed: ${this.props.surface}`, {
      surface: this.props.surface,
      message: error instanceof Error ? error.message : String(error),
      stack: error instanceof Error ? error.stack : undefined,
      componentStack: info.componentStack,
    });
  }

  override render(): ReactNode {
    const { message } = this.state;
    if (message === null) return this.props.children;
    const { t, surface } = this.props;
    return (
      <div className="dv-surface-error" role="alert">
        <h2 className="dv-surface-error__title">{t("err_surface_t")}</h2>
        <p className="dv-surface-error__body">{t("err_surface_b")}</p>
        <code className="dv-surface-error__detail">
          {surface} — {message}
        </code>
        <ShellButton variant="primary" icon="reset" onClick={() => this.setState({ message: null, failedKey: undefined })}>
          {t("err_surface_retry")}
        </ShellButton>
      </div>
    );
  }
}
