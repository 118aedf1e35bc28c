// Editing in place, on the current row or the rows chosen: the keys on the
// listing, the buttons that do the same for the mouse, and the field that
// takes a name or a comment just below the row, with the core's message
// beside it where it refuses what was typed.

// The keys, and what each does.
const KEYS = {
  c: "code", d: "bytes", t: "text", w: "words", a: "addresses", n: "name", v: "value", V: "operand",
  ";": "end", "#": "line", x: "forget", u: "undo", U: "redo",
};

// The actions that ask for a name or a comment in the field.
const FIELDS = ["name", "value", "operand", "end", "line"];

export class Editor {
  // act(action, row, text) makes a change and resolves to "" where it was
  // made, else to the core's message; valueFor(action, row) is (or
  // resolves to) the text that the field starts with, and what the field
  // says where the row has nothing for the action.
  constructor({ listing, scroller, form, input, label, message, buttons, showKeys, act, valueFor }) {
    Object.assign(this, { listing, scroller, form, input, label, message, showKeys, act, valueFor });
    this.open = null;
    listing.listing.addEventListener("keydown", (event) => this.key(event));
    for (const button of buttons) {
      button.addEventListener("click", () => this.start(button.dataset.action));
    }
    form.addEventListener("submit", (event) => {
      event.preventDefault();
      this.submit();
    });
    input.addEventListener("keydown", (event) => {
      if (event.key === "Escape") {
        event.preventDefault();
        this.close(true);
      }
    });
  }

  key(event) {
    if (event.ctrlKey && event.shiftKey && !event.altKey && event.key.toLowerCase() === "z") {
      event.preventDefault();
      this.start("redo");
      return;
    }
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key === "?") {
      event.preventDefault();
      this.showKeys();
      return;
    }
    if (event.key === "Escape") {
      this.listing.choose(false);
      return;
    }
    const action = KEYS[event.key];
    if (action === undefined) return;
    event.preventDefault();
    this.start(action);
  }

  // The current row's element, drawn, or null.
  currentRow() {
    return this.listing.row(this.listing.cursor);
  }

  start(action) {
    const row = this.currentRow();
    if (row === null && action !== "undo" && action !== "redo") return;
    // The .end line is no place to name or comment, nor to mark alone; rows
    // chosen down to it end at the last byte.
    const asks = FIELDS.includes(action);
    if (row?.classList.contains("end") && action !== "undo" && action !== "redo" &&
        (asks || this.listing.anchor === null)) return;
    if (asks) {
      this.show(action, row);
      return;
    }
    const bytes = this.listing.chosenBytes();
    this.listing.choose(false);
    this.act(action, { at: Number(row?.dataset.at ?? 0), bytes, row }, "");
  }

  // The field, just below row, for a name or a comment.
  async show(action, row) {
    const { form, input, label, message, scroller } = this;
    const at = Number(row.dataset.at);
    const place = { at, row };
    const { text, title, index, value, said = "" } = await this.valueFor(action, place);
    place.index = index;
    place.value = value;
    this.open = { action, row: place, line: Number(row.dataset.line) };
    label.textContent = title;
    input.value = text;
    message.textContent = said;
    form.hidden = false;
    const box = row.getBoundingClientRect();
    const frame = scroller.getBoundingClientRect();
    form.style.top = `${box.bottom - frame.top + scroller.scrollTop}px`;
    form.style.left = `${scroller.scrollLeft}px`;
    input.focus();
    input.select();
  }

  async submit() {
    if (this.open === null) return;
    const { action, row } = this.open;
    const said = await this.act(action, row, this.input.value.trim());
    if (said !== "") {
      this.message.textContent = said;
      this.input.focus();
    } else {
      this.close(false);
    }
  }

  // Closes the field; back to the row where nothing changed.
  close(back) {
    if (this.open === null) return;
    const { line } = this.open;
    this.open = null;
    this.form.hidden = true;
    this.message.textContent = "";
    if (back) this.listing.goTo(line, { focus: true, center: false });
  }
}
