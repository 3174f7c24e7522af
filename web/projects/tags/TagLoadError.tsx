// A tag list that could not be loaded says so, with the way to try again.
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { useDictionary } from "../../text/lang";

export function TagLoadError({ detail, onRetry }: { detail: string; onRetry: () => void }) {
  const text = useDictionary().tags;
  return (
    <div role="alert" className="pj-toolbar">
      <span className="pj-form__error">
        {text.loadFailed}
        {detail && ` (${detail})`}
      </span>
      <ShellButton size="sm" onClick={onRetry}>
        {text.retry}
      </ShellButton>
    </div>
  );
}
