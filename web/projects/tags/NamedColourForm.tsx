// The add form of tags and member groups: a name of at most 40 characters and a colour;
// Enter adds, a success resets the form, and the name keeps the focus either way.
import { useRef, useState } from "react";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellColourSwatches } from "../../core/ui/shell/ShellPickers";
import { NAMED_LIST_MAX } from "../service/tags";

export interface NamedColourFormProps {
  text: { name: string; namePlaceholder: string; color: string; add: string };
  defaultColour: string;
  busy?: boolean;
  /** True once added. */
  onAdd: (entry: { name: string; color: string }) => Promise<boolean>;
}

export function NamedColourForm({ text, defaultColour, busy = false, onAdd }: NamedColourFormProps) {
  const nameRef = useRef<HTMLInputElement>(null);
  const [name, setName] = useState("");
  const [color, setColor] = useState(defaultColour);
  const add = async () => {
    if (name.trim() === "" || busy) return;
    if (await onAdd({ name, color })) {
      setName("");
      setColor(defaultColour);
    }
    nameRef.current?.focus();
  };
  return (
    <form className="pj-toolbar" onSubmit={(e) => (e.preventDefault(), void add())}>
      <input ref={nameRef} aria-label={text.name} placeholder={text.namePlaceholder} maxLength={NAMED_LIST_MAX} value={name} onChange={(e) => setName(e.target.value)} />
      <ShellColourSwatches label={text.color} value={color} disabled={busy} onChange={setColor} />
      <ShellButton type="submit" variant="primary" disabled={name.trim() === "" || busy}>
        {text.add}
      </ShellButton>
    </form>
  );
}
