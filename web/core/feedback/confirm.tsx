import { createContext, useCallback, useContext, useEffect, useId, useRef, useState, type ReactNode } from "react";
import { dictionaryFor } from "../../text/dictionary";
import { useLang } from "../../text/lang";
import { Panel } from "../ui/shell/Panel";
import { ShellButton } from "../ui/shell/ShellButton";
import { ShellModal } from "../ui/shell/ShellModal";
import "./feedback.css";

export interface ConfirmRequest {
  title: ReactNode;
  message: ReactNode;
  danger?: boolean;
  confirmLabel?: string;
  cancelLabel?: string;
}
export type Confirm = (request: ConfirmRequest) => Promise<boolean>;

interface Open {
  id: number;
  request: ConfirmRequest;
  answer: (value: boolean) => void;
}

const ConfirmContext = createContext<Confirm | null>(null);

export function ConfirmProvider({ children }: { children: ReactNode }) {
  const [open, setOpen] = useState<Open | null>(null);
  const current = useRef<Open | null>(null);
  const nextId = useRef(1);

  const confirm = useCallback<Confirm>(
    (request) =>
      new Promise<boolean>((resolve) => {
        current.current?.answer(false);
        const entry: Open = {
          id: nextId.current++,
          request,
          answer: (value) => {
            if (current.current === entry) {
              current.current = null;
              setOpen(null);
            }
            resolve(value);
          },
        };
        current.current = entry;
        setOpen(entry);
      }),
    [],
  );

  return (
    <ConfirmContext.Provider value={confirm}>
      {children}
      {open && <ConfirmDialog key={open.id} open={open} />}
    </ConfirmContext.Provider>
  );
}

function ConfirmDialog({ open }: { open: Open }) {
  const texts = dictionaryFor(useLang().lang).confirm;
  const { request, answer } = open;
  const titleId = useId();
  const [answering, setAnswering] = useState(false);
  const confirmRef = useRef<HTMLButtonElement>(null);
  const cancelRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    const frame = requestAnimationFrame(() => (request.danger ? cancelRef : confirmRef).current?.focus());
    return () => cancelAnimationFrame(frame);
  }, [request.danger]);

  const settle = (value: boolean) => {
    if (answering) return;
    setAnswering(true);
    answer(value);
  };

  return (
    <ShellModal open onClose={() => settle(false)} labelledBy={titleId}>
      <Panel title={request.title} titleId={titleId} className="dv-confirm">
        <p className="dv-confirm__msg">{request.message}</p>
        <div
          className="dv-confirm__actions"
          onKeyDown={(event) => {
            if (event.key !== "Enter" || !(event.target instanceof HTMLButtonElement)) return;
            event.preventDefault();
            event.stopPropagation();
            event.target.click();
          }}
        >
          <ShellButton ref={cancelRef} variant="ghost" disabled={answering} onClick={() => settle(false)}>
            {request.cancelLabel ?? texts.cancel}
          </ShellButton>
          <ShellButton
            ref={confirmRef}
            variant={request.danger ? "danger" : "primary"}
            busy={answering}
            onClick={() => settle(true)}
          >
            {request.confirmLabel ?? texts.ok}
          </ShellButton>
        </div>
      </Panel>
    </ShellModal>
  );
}

export function useConfirm(): Confirm {
  const confirm = useContext(ConfirmContext);
  if (!confirm) throw new Error("useConfirm must be used within a <ConfirmProvider>");
  return confirm;
}
