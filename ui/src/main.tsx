import { render } from "preact";
import "./styles/fonts.css";

render(<p>Kelo</p>, document.getElementById("root")!);
