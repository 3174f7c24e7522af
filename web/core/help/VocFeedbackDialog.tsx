// The feedback form: a type, a subject and details, with an optional screenshot of the
// editor that the user can save and attach.
import { useEffect, useId, useState, type FormEvent } from "react";
import type { Translator } from "../../text/translator";
import { downloadBlob } from "../download";
import { Icon } from "../ui/icon";
import { Panel } from "../ui/shell/Panel";
import { ShellButton } from "../ui/shell/ShellButton";
import { ShellSegmented } from "../ui/shell/ShellControls";
import { Field, ShellInput } from "../ui/shell/ShellForm";
import { ShellModal } from "../ui/shell/ShellModal";
import { screenshotBlob } from "./editor-screenshot";
import { submitFeedback, type FeedbackType } from "./submit-feedback";
import styles from "./help.module.css";

export const SCREENSHOT_FILE = "norvane-bug.png";
const MAX_TITLE = 200;
const MAX_BODY = 8000;

export interface VocFeedbackDialogProps {
  open: boolean;
  onClose: () => void;
  t: Translator;
  projectId?: string | null;
  defaultType?: FeedbackType;
  /** A PNG data address of the editor's canvas. */
  screenshot?: string;
}

type Phase = "idle" | "sending" | "error" | "sent";

export function VocFeedbackDialog({ open, onClose, t, projectId, defaultType = "feature", screenshot }: VocFeedbackDialogProps) {
  const titleId = useId();
  const subjectId = useId();
  const bodyId = useId();
  const [type, setType] = useState<FeedbackType>(defaultType);
  const [subject, setSubject] = useState("");
  const [details, setDetails] = useState("");
  const [phase, setPhase] = useState<Phase>("idle");
  const [error, setError] = useState("");

  useEffect(() => {
    if (!open) return;
    setType(defaultType);
    setSubject("");
    setDetails("");
    setPhase("idle");
    setError("");
  }, [open, defaultType]);

  const trimmed = subject.trim();
  const sending = phase === "sending";

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (!trimmed || sending) return;
    setPhase("sending");
    const result = await submitFeedback(type, trimmed, details.trim(), projectId ?? null);
    if (result.error !== null) {
      setError(result.error);
      setPhase("error");
    } else {
      setPhase("sent");
    }
  };

  return (
    <ShellModal open={open} onClose={onClose} labelledBy={titleId}>
      <Panel title={t("voc_title")} titleId={titleId} onClose={onClose} closeLabel={t("dlg_close")}>
        {phase === "sent" ? (
          <div className={styles.sent}>
            <span className={styles.sentIcon}>
              <Icon name="check" size={26} />
            </span>
            <strong className={styles.sentTitle}>{t("voc_sent_t")}</strong>
            <p className={styles.sentText}>{t("voc_sent_s")}</p>
            <ShellButton variant="primary" block onClick={onClose}>
              {t("voc_submit")}
            </ShellButton>
          </div>
        ) : (
          <form className={styles.form} onSubmit={(event) => void submit(event)}>
            <p className={styles.desc}>{t("voc_desc")}</p>
            <Field label={t("voc_type")}>
              <ShellSegmented<FeedbackType>
                value={type}
                onChange={setType}
                options={[
                  { value: "feature", label: t("voc_type_feature") },
                  { value: "bug", label: t("voc_type_bug") },
                  { value: "other", label: t("voc_type_other") },
                ]}
              />
            </Field>
            <Field label={t("voc_subject")} htmlFor={subjectId}>
              <ShellInput
                id={subjectId}
                value={subject}
                maxLength={MAX_TITLE}
                placeholder={t("voc_subject_ph")}
                autoFocus
                onChange={(event) => setSubject(event.target.value)}
              />
            </Field>
            <Field label={t("voc_body")} htmlFor={bodyId}>
              <textarea
                id={bodyId}
                className={styles.details}
                rows={5}
                value={details}
                maxLength={MAX_BODY}
                placeholder={t("voc_body_ph")}
                onChange={(event) => setDetails(event.target.value)}
              />
            </Field>
            {screenshot && (
              <Field label={t("voc_screenshot")}>
                <div className={styles.shot}>
                  <img className={styles.shotImage} src={screenshot} alt={t("voc_screenshot")} />
                  <div className={styles.shotSide}>
                    <span>{t("voc_screenshot_note")}</span>
                    <a
                      href={screenshot}
                      download={SCREENSHOT_FILE}
                      onClick={(event) => {
                        event.preventDefault();
                        downloadBlob(screenshotBlob(screenshot), SCREENSHOT_FILE);
                      }}
                    >
                      {t("voc_screenshot_save")}
                    </a>
                  </div>
                </div>
              </Field>
            )}
            {phase === "error" && (
              <p className={styles.error} role="alert">
                <Icon name="info" size={16} />
                {error || t("voc_error")}
              </p>
            )}
            <div className={styles.actions}>
              <ShellButton variant="ghost" onClick={onClose}>
                {t("d_cancel")}
              </ShellButton>
              <ShellButton variant="primary" type="submit" icon="send" disabled={!trimmed || sending}>
                {sending ? t("voc_sending") : t("voc_submit")}
              </ShellButton>
            </div>
          </form>
        )}
      </Panel>
    </ShellModal>
  );
}
