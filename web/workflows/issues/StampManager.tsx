// The project's catalogue of inspection types (stamps): list, add and delete.
import { useEffect, useId, useRef, useState, type CSSProperties } from "react";
import { supabase } from "../../core/backend/client";
import { useConfirm } from "../../core/feedback/confirm";
import { Panel } from "../../core/ui/shell/Panel";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { Field, ShellInput } from "../../core/ui/shell/ShellForm";
import { ShellModal } from "../../core/ui/shell/ShellModal";
import { useDictionary } from "../../text/lang";
import { DEFAULT_STAMP_COLOR, errorText, isValidStampCode, normalizeStampCode, STAMP_CODE_INPUT_MAX } from "../status";
import { addIssueStamp, deleteIssueStamp } from "./service";
import type { IssueStamp } from "./types";

export interface StampManagerProps {
  projectId: string;
  stamps: readonly IssueStamp[];
  mayManage: boolean;
  onChanged: () => void | Promise<void>;
  onClose: () => void;
}

export function StampManager({ projectId, stamps, mayManage, onChanged, onClose }: StampManagerProps) {
  const text = useDictionary().issues.refine.stamp;
  const confirm = useConfirm();
  const titleId = useId();
  const codeRef = useRef<HTMLInputElement>(null);
  const [code, setCode] = useState("");
  const [label, setLabel] = useState("");
  const [color, setColor] = useState(DEFAULT_STAMP_COLOR);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  useEffect(() => codeRef.current?.focus(), []);

  const codeInvalid = code !== "" && !isValidStampCode(code);
  const canAdd = isValidStampCode(code) && label.trim() !== "" && !saving;
  const add = async () => {
    if (!canAdd) return;
    setSaving(true);
    setError("");
    try {
      await addIssueStamp(supabase, projectId, { code: normalizeStampCode(code), label: label.trim(), color });
      setCode("");
      setLabel("");
      setColor(DEFAULT_STAMP_COLOR);
      await onChanged();
      codeRef.current?.focus();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setSaving(false);
    }
  };
  const remove = async (stamp: IssueStamp) => {
    if (!(await confirm({ title: text.delete, message: text.deleteConfirm, danger: true, confirmLabel: text.delete }))) return;
    setError("");
    try {
      await deleteIssueStamp(supabase, stamp.id);
      await onChanged();
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  return (
    <ShellModal open onClose={onClose} labelledBy={titleId}>
      <Panel title={text.manageTitle} titleId={titleId} onClose={onClose} closeLabel={text.close}>
        <div className="iss-dialog">
          {error && (
            <p className="iss-error" role="alert">
              {error}
            </p>
          )}
          {stamps.length === 0 ? (
            <p className="iss-muted">{text.addedEmpty}</p>
          ) : (
            <ul className="iss-stamps">
              {stamps.map((stamp) => (
                <li key={stamp.id}>
                  <span className="iss-dot" style={{ "--stamp-color": stamp.color } as CSSProperties} aria-hidden="true" />
                  <strong>{stamp.code}</strong>
                  <span>{stamp.label}</span>
                  <span className="dv-grow" />
                  {mayManage && (
                    <ShellButton size="sm" variant="ghost" icon="trash" aria-label={`${text.delete} ${stamp.code}`} onClick={() => void remove(stamp)}>
                      {text.delete}
                    </ShellButton>
                  )}
                </li>
              ))}
            </ul>
          )}
          {mayManage ? (
            <div className="iss-row">
              <Field label={text.code} hint={text.codeHint} error={codeInvalid ? text.codeInvalid : undefined}>
                <div className={codeInvalid ? "sh-input sh-input--invalid" : "sh-input"}>
                  <input
                    ref={codeRef}
                    aria-label={text.code}
                    aria-invalid={codeInvalid}
                    maxLength={STAMP_CODE_INPUT_MAX}
                    placeholder={text.codePlaceholder}
                    value={code}
                    onChange={(event) => setCode(event.target.value)}
                  />
                </div>
              </Field>
              <Field label={text.color}>
                <input type="color" aria-label={text.color} value={color} onChange={(event) => setColor(event.target.value)} />
              </Field>
              <Field label={text.label}>
                <ShellInput
                  aria-label={text.label}
                  placeholder={text.labelPlaceholder}
                  value={label}
                  onChange={(event) => setLabel(event.target.value)}
                  onEnter={() => void add()}
                />
              </Field>
              <ShellButton variant="primary" icon="plus" disabled={!canAdd} busy={saving} onClick={() => void add()}>
                {text.add}
              </ShellButton>
            </div>
          ) : (
            <p className="iss-muted">{text.readOnly}</p>
          )}
        </div>
      </Panel>
    </ShellModal>
  );
}
