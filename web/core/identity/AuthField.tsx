import { useId, type InputHTMLAttributes } from "react";
import { Field, ShellInput } from "../ui/shell/ShellForm";

interface Props extends InputHTMLAttributes<HTMLInputElement> {
  label: string;
  hint?: string;
}

/** A labelled shell input with its own id, so that the label names the input. */
export function AuthField({ label, hint, ...input }: Props) {
  const id = useId();
  return (
    <Field label={label} hint={hint} htmlFor={id}>
      <ShellInput id={id} {...input} />
    </Field>
  );
}
