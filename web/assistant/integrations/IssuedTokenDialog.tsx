// The plain token, shown once, with the two client configurations built around it.
import { useCopied } from "../../markups/collab/useCopied";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellDialog } from "../../core/ui/shell/ShellModal";
import type { Translator } from "../../text/translator";
import { buildMcpEnvLine, buildMcpJson, buildMcpYaml } from "./mcp-config";

export const TOKEN_COPIED_MS = 1800;

export interface IssuedTokenDialogProps {
  t: Translator;
  /** The plain token; null closes the dialog. */
  token: string | null;
  onDone: () => void;
}

export function IssuedTokenDialog({ t, token, onDone }: IssuedTokenDialogProps) {
  const { copiedKey, copy } = useCopied(TOKEN_COPIED_MS);
  if (!token) return null;
  const json = buildMcpJson(token);
  const yaml = buildMcpYaml();
  const env = buildMcpEnvLine(token);
  const connectButton = (key: string, label: string, text: string) => (
    <ShellButton size="sm" onClick={() => void copy(key, () => text)}>
      {copiedKey === key ? t("apitoken_connect_copied") : t(label)}
    </ShellButton>
  );
  return (
    <ShellDialog
      wide
      title={t("apitoken_issued_title")}
      onClose={onDone}
      footer={
        <ShellButton variant="primary" onClick={onDone}>
          {t("apitoken_done")}
        </ShellButton>
      }
    >
      <div className="ig-dialog">
        <p className="ig-alert" role="alert">
          {t("apitoken_token_once")}
        </p>
        <div className="ig-secret">
          <code className="ig-mono" data-testid="issued-token">
            {token}
          </code>
          <ShellButton size="sm" onClick={() => void copy("token", () => token)}>
            {copiedKey === "token" ? t("apitoken_copied") : t("apitoken_copy")}
          </ShellButton>
        </div>

        <section className="ig-connect">
          <h3>{t("apitoken_connect_title")}</h3>
          <p className="ig-note">{t("apitoken_connect_desc")}</p>
          <pre className="ig-mono ig-block">{json}</pre>
          <ol className="ig-steps">
            <li>
              {t("apitoken_connect_step1")}
              <br />
              <code>macOS: ~/Library/Application Support/Claude/claude_desktop_config.json</code>
              <br />
              <code>Windows: %APPDATA%\Claude\claude_desktop_config.json</code>
            </li>
            <li>{t("apitoken_connect_step2")}</li>
            <li>{t("apitoken_connect_step3")}</li>
          </ol>
          <p className="ig-note">{t("apitoken_connect_note")}</p>
          {connectButton("json", "apitoken_connect_copy", json)}
        </section>

        <section className="ig-connect">
          <h3>{t("apitoken_hermes_title")}</h3>
          <p className="ig-note">{t("apitoken_hermes_desc")}</p>
          <pre className="ig-mono ig-block">{yaml}</pre>
          <p className="ig-note">{t("apitoken_hermes_env")}</p>
          <pre className="ig-mono ig-block">{env}</pre>
          <p className="ig-note">{t("apitoken_hermes_step")}</p>
          <div className="ig-row">
            {connectButton("yaml", "apitoken_hermes_copy_cfg", yaml)}
            {connectButton("env", "apitoken_hermes_copy_env", env)}
          </div>
        </section>

      </div>
    </ShellDialog>
  );
}
