import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useLang } from "../../text/lang";
import { translatorFor } from "../../text/translator";
import { Icon, type IconName } from "../ui/icon";
import "./feedback.css";

export type ToastVariant = "success" | "info" | "error";
export interface Toast {
  id: number;
  variant: ToastVariant;
  message: ReactNode;
  duration: number;
}
export interface ToastOptions {
  duration?: number;
}
export interface ToastApi {
  show(variant: ToastVariant, message: ReactNode, options?: ToastOptions): number;
  success(message: ReactNode, options?: ToastOptions): number;
  error(message: ReactNode, options?: ToastOptions): number;
  info(message: ReactNode, options?: ToastOptions): number;
  dismiss(id: number): void;
}

export const DEFAULT_DURATIONS: Record<ToastVariant, number> = { success: 3500, info: 3500, error: 5000 };
const ICONS: Record<ToastVariant, IconName> = { success: "check", info: "info", error: "warn" };

const ToastContext = createContext<ToastApi | null>(null);

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const timers = useRef(new Map<number, ReturnType<typeof setTimeout>>());
  const nextId = useRef(1);

  const dismiss = useCallback((id: number) => {
    const timer = timers.current.get(id);
    if (timer !== undefined) clearTimeout(timer);
    timers.current.delete(id);
    setToasts((list) => list.filter((toast) => toast.id !== id));
  }, []);

  const show = useCallback(
    (variant: ToastVariant, message: ReactNode, options?: ToastOptions) => {
      const id = nextId.current++;
      const duration = options?.duration ?? DEFAULT_DURATIONS[variant];
      setToasts((list) => [...list, { id, variant, message, duration }]);
      if (duration > 0) timers.current.set(id, setTimeout(() => dismiss(id), duration));
      return id;
    },
    [dismiss],
  );

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending.values()) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const api = useMemo<ToastApi>(
    () => ({
      show,
      dismiss,
      success: (message, options) => show("success", message, options),
      error: (message, options) => show("error", message, options),
      info: (message, options) => show("info", message, options),
    }),
    [show, dismiss],
  );

  return (
    <ToastContext.Provider value={api}>
      {children}
      {toasts.length > 0 && <Toaster toasts={toasts} onDismiss={dismiss} />}
    </ToastContext.Provider>
  );
}

function Toaster({ toasts, onDismiss }: { toasts: Toast[]; onDismiss: (id: number) => void }) {
  const closeLabel = translatorFor(useLang().lang)("dlg_close");
  return (
    <div className="dv-toaster" aria-live="polite" aria-atomic="false">
      {toasts.map((toast) => (
        <div
          key={toast.id}
          className={`dv-toast dv-toast--${toast.variant}`}
          role={toast.variant === "error" ? "alert" : "status"}
        >
          <Icon name={ICONS[toast.variant]} size={18} className="dv-toast__icon" />
          <div className="dv-toast__msg">{toast.message}</div>
          <button type="button" className="dv-toast__close" aria-label={closeLabel} onClick={() => onDismiss(toast.id)}>
            <Icon name="close" size={15} />
          </button>
        </div>
      ))}
    </div>
  );
}

export function useToast(): ToastApi {
  const api = useContext(ToastContext);
  if (!api) throw new Error("useToast must be used within a <ToastProvider>");
  return api;
}
